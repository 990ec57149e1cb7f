/*
 * Tests for OscBundle, a tree whose elements each hold either an OSC message or a nested bundle
 * with its own time tag. The helpers build flat bundles from address lists and a three-level tree
 * whose outer and inner levels carry time tags 5 and 7. Most checks compare the rendered lines of
 * a bundle, which include the messages of nested bundles in depth-first order. The tests cover the
 * typed AddMessage overloads, counting, flattening, text rendering and parsing, address prefixing,
 * copy, swap and move, and the rule that copying an element copies its message while moving hands
 * it over.
 */
#include "osc/OscBundle.h"

#include "OscTestSupport.h"

#include <gtest/gtest.h>

using kvx::OscAddress;
using kvx::OscAddressPattern;
using kvx::OscBundle;
using kvx::OscMessage;
using kvx::String;
using osc_test::errorOf;
using osc_test::linesOf;
using Lines = std::vector<std::string>;

namespace {

// Builds a flat bundle with one argument-less message per address, in the given order, leaving the
// time tag at its default of 1.
OscBundle bundleOf(std::initializer_list<char const*> addresses)
{
    OscBundle bundle;
    for (char const* address : addresses)
        bundle.Add(OscMessage(address));
    return bundle;
}

// [/m1, [/m2, [/m3], /m4], /m5]
OscBundle nestedBundle()
{
    // Built from the innermost level outwards; only the outer and inner levels get a time tag, so
    // the middle one keeps the default.
    OscBundle inner = bundleOf({"/m3"});
    inner.SetTimeTag(7);
    OscBundle middle = bundleOf({"/m2"});
    middle.Add(inner);
    middle.Add(OscMessage("/m4"));
    OscBundle outer = bundleOf({"/m1"});
    outer.Add(middle);
    outer.Add(OscMessage("/m5"));
    outer.SetTimeTag(5);
    return outer;
}

} // namespace

// Each overload picks the stored argument type. The double 0.1 becomes a float32 equal to 0.1f,
// 4294967295u is stored as a 32-bit int and reads back as -1, 5000000000LL keeps type 'h', a bool
// renders as 1 or 0, Milliseconds(1.5) becomes a float, and an empty vector gives a message with
// no arguments.
TEST(OscBundle, AddMessageStoresTheArgumentTypeOfEachOverload)
{
    OscBundle bundle;
    bundle.AddMessage("/gain", 0.1);
    bundle.AddMessage("/gain", 4294967295u);
    bundle.AddMessage("/big", 5000000000LL);
    bundle.AddMessage("/name", String("x"));
    bundle.AddMessage("/name", "");
    bundle.AddMessage("/on", true);
    bundle.AddMessage(String("/level"), 0.25f);
    bundle.AddMessage(OscAddressPattern("/p"), 2LL);
    bundle.AddMessage(OscAddressPattern("/p"), 2.5);
    bundle.AddMessage(OscAddressPattern("/p"), false);
    bundle.AddMessage(OscAddressPattern("/time"), OscBundle::Milliseconds(1.5));
    kvx::Vector<unsigned int> indices;
    bundle.AddMessage("/list", indices);
    indices.PushBack(3);
    indices.PushBack(4);
    bundle.AddMessage("/list", indices);

    EXPECT_EQ(linesOf(bundle), (Lines{"/gain 0.1", "/gain -1", "/big 5000000000", "/name \"x\"", "/name \"\"", "/on 1",
                                      "/level 0.25", "/p 2", "/p 2.5", "/p 0", "/time 1.5", "/list", "/list 3 4"}));
    EXPECT_EQ((*bundle[0].GetMessage())[0].GetFloat32(), 0.1f);
    EXPECT_EQ((*bundle[2].GetMessage())[0].GetType(), 'h');
    EXPECT_EQ((*bundle[10].GetMessage())[0].GetType(), 'f');

    // The invalid pattern throws before anything is stored, so the bundle still holds 13 elements
    // afterwards.
    EXPECT_EQ(errorOf([&] { bundle.AddMessage("/bad*", 1.0); }),
              "OSC format error: Character \"*\" not allowed in address pattern \"/bad*\"");
    EXPECT_EQ(bundle.GetNumElements(), 13u);
}

// A nested empty bundle counts as an element, so the holder is not empty, yet it holds no
// messages; flattening removes it and leaves an empty bundle with the default tag.
TEST(OscBundle, CountsElementsAndMessages)
{
    OscBundle holder;
    holder.Add(OscBundle());
    EXPECT_FALSE(holder.IsEmpty());
    EXPECT_TRUE(holder.IsNotEmpty());
    EXPECT_EQ(holder.GetNumMessages(), 0u);
    OscBundle const flat = holder.Flattened();
    EXPECT_TRUE(flat.IsEmpty());
    EXPECT_EQ(flat.GetTimeTag(), 1u);
    EXPECT_EQ(nestedBundle().GetNumMessages(), 5u);
    EXPECT_EQ(nestedBundle().GetNumElements(), 3u);
}

// A flat bundle keeps its own tag when flattened (5 stays 5), but the nested bundle's outer tag 5
// is replaced by the default 1.
TEST(OscBundle, FlatteningIsDepthFirstAndDropsTimeTags)
{
    OscBundle const nested = nestedBundle();
    OscBundle const flat = nested.Flattened();
    EXPECT_EQ(linesOf(flat), (Lines{"/m1", "/m2", "/m3", "/m4", "/m5"}));
    EXPECT_EQ(flat.GetTimeTag(), 1u);
    EXPECT_FALSE(flat.HasNestedBundle());

    OscBundle tagged = bundleOf({"/a"});
    tagged.SetTimeTag(5);
    EXPECT_EQ(tagged.Flattened().GetTimeTag(), 5u);

    // A bundle built from one element holding the nested bundle renders the same five lines but
    // reports the default tag 1 rather than 5.
    OscBundle const fromElement{OscBundle::Element(nestedBundle())};
    EXPECT_EQ(linesOf(fromElement), (Lines{"/m1", "/m2", "/m3", "/m4", "/m5"}));
    EXPECT_EQ(fromElement.GetTimeTag(), 1u);
    OscBundle const fromMessage{OscBundle::Element(OscMessage("/solo"))};
    EXPECT_EQ(linesOf(fromMessage), (Lines{"/solo"}));

    OscBundle doubled = bundleOf({"/a"});
    doubled.Add(bundleOf({"/b"}));
    // Flattening into itself works from the bundle's contents before the call: [/a, [/b]] gains /a
    // and /b, giving four elements that hold four messages.
    doubled.AddFlattening(doubled);
    EXPECT_EQ(doubled.GetNumElements(), 4u);
    EXPECT_EQ(doubled.GetNumMessages(), 4u);
}

// Top-level elements are joined by the given separator, while the messages inside a nested bundle
// are joined by a newline; ToStringArray yields one string per top-level element.
TEST(OscBundle, TextRendering)
{
    EXPECT_EQ(OscBundle().ToString(", ").ToStdString(), "");
    EXPECT_EQ(bundleOf({"/a"}).ToString(", ").ToStdString(), "/a");
    OscBundle bundle = bundleOf({"/m1"});
    bundle.Add(bundleOf({"/m2", "/m3"}));
    bundle.Add(OscMessage("/m4"));
    EXPECT_EQ(bundle.ToString(", ").ToStdString(), "/m1, /m2\n/m3, /m4");
    EXPECT_EQ(bundle.ToStringArray().Size(), 3u);
}

TEST(OscBundle, ReplaceAndPrependPattern)
{
    OscBundle bundle = nestedBundle();
    // Index 1 is the whole middle bundle, so its three messages /m2, /m3 and /m4 are replaced by
    // the single /x.
    bundle.Replace(1, OscMessage("/x"));
    EXPECT_EQ(linesOf(bundle), (Lines{"/m1", "/x", "/m5"}));

    OscBundle prefixed = bundleOf({"/mute"});
    prefixed.Add(bundleOf({"/bypass"}));
    prefixed.SetTimeTag(9);
    // The prefix reaches into nested bundles while leaving each element's kind and the bundle's
    // time tag as they were; prefixing with "/" changes no address.
    prefixed.PrependPattern(OscAddress("/dsp"));
    EXPECT_EQ(linesOf(prefixed), (Lines{"/dsp/mute", "/dsp/bypass"}));
    EXPECT_NE(prefixed[1].GetBundle(), nullptr);
    EXPECT_EQ(prefixed.GetTimeTag(), 9u);
    prefixed.PrependPattern(OscAddress("/"));
    EXPECT_EQ(linesOf(prefixed), (Lines{"/dsp/mute", "/dsp/bypass"}));
}

TEST(OscBundle, ClearSwapCopyAndMove)
{
    OscBundle a = bundleOf({"/a"});
    a.SetTimeTag(3);
    OscBundle b = bundleOf({"/b1", "/b2"});
    // Swapping exchanges time tags along with the elements, and Clear empties the elements but
    // keeps tag 3.
    a.SwapWith(b);
    EXPECT_EQ(linesOf(a), (Lines{"/b1", "/b2"}));
    EXPECT_EQ(a.GetTimeTag(), 1u);
    EXPECT_EQ(b.GetTimeTag(), 3u);
    b.Clear();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetTimeTag(), 3u);

    OscBundle const original = nestedBundle();
    OscBundle copy(original);
    EXPECT_EQ(copy, original);
    // Changing the copy leaves the original unchanged, so the copy holds its own messages.
    copy.Replace(0, OscMessage("/changed"));
    EXPECT_NE(copy, original);
    copy = original;
    EXPECT_EQ(copy, original);

    OscBundle moved(std::move(copy));
    EXPECT_EQ(moved, original);
    // The moved-from bundle is left empty.
    EXPECT_TRUE(copy.IsEmpty());
}

// The element type used to take over its source's contents even when only
// copied from a non-const element, which emptied bundles behind the caller's
// back. Copies copy now, and taking over is an explicit move.
TEST(OscBundle, ElementsCopyWhenCopiedAndHandOverOnlyWhenMoved)
{
    OscBundle::Element source(OscMessage("/a"));
    OscBundle::Element copy(source);
    ASSERT_NE(source.GetMessage(), nullptr);
    ASSERT_NE(copy.GetMessage(), nullptr);
    EXPECT_NE(copy.GetMessage(), source.GetMessage());

    OscMessage const* const held = source.GetMessage();
    OscBundle::Element taken(std::move(source));
    EXPECT_EQ(taken.GetMessage(), held);
    EXPECT_EQ(source.GetMessage(), nullptr);
    EXPECT_EQ(source.GetBundle(), nullptr);

    // Move assignment over a bundle-holding element takes the message pointer itself and leaves no
    // bundle behind.
    OscBundle::Element nested(bundleOf({"/b"}));
    nested = std::move(taken);
    EXPECT_EQ(nested.GetMessage(), held);
    EXPECT_EQ(nested.GetBundle(), nullptr);

    // Growing the element list moves pointers, never the messages themselves.
    OscBundle bundle = bundleOf({"/first"});
    OscMessage const* const first = bundle[0].GetMessage();
    for (int i = 0; i < 1000; ++i)
        bundle.Add(OscMessage("/more"));
    EXPECT_EQ(bundle[0].GetMessage(), first);
}

// Blank and whitespace-only lines and a lone ";" are skipped, and one trailing ";" or "," is
// removed. "/c 3,;" therefore loses only the ";", and the remaining "3," is not a number, so it is
// stored as the string "3,".
TEST(OscBundle, CreateFromTextLines)
{
    OscBundle const bundle =
        OscBundle::CreateFromText(kvx::StringArray::FromCArray({"/a 1;", "", "  ", "/b 2,", "/c 3,;", ";"}));
    EXPECT_EQ(linesOf(bundle), (Lines{"/a 1", "/b 2", "/c \"3,\""}));
    EXPECT_EQ(bundle.GetTimeTag(), 1u);
    // One invalid line makes the whole parse throw.
    EXPECT_EQ(errorOf([] { OscBundle::CreateFromText(kvx::StringArray::FromCArray({"/a 1", "/b#"})); }),
              "OSC format error: Character \"#\" not allowed in address pattern \"/b#\"");
}
