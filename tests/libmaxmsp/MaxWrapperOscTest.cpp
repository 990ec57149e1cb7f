/*
 * Exercises the conversions between Max atoms and OSC: Atoms2OscMessage builds a typed message
 * from a selector and atoms, FullPacketToBundle reads a FullPacket's length and pointer back into
 * a flat bundle, and DumpOsc and DumpBang send messages, bundles and bangs out of the object's
 * dump outlet. Packets are built and read back with liblo as an independent OSC peer, so both
 * directions are checked against a second encoder. Each test reads the fixture's outlet and
 * console logs through sent(), events(), packets() or console(). Each read drains what it reads,
 * so a later check sees only what happened after the previous read.
 */
#include "BindingFixture.h"
#include "LibloPeer.h"

#include "maxmsp/MaxWrapperOsc.h"

#include "ThrownMessage.h"
#include "osc/OscAddressPattern.h"

#include <gmock/gmock.h>

#include <limits>
#include <thread>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing_support::thrownMessage;

namespace maxmsptest {

namespace {

// Adds atom builders and packet helpers to the fixture; each atom starts zeroed, so only the type
// and value set by the atom_set call matter.
class MaxWrapperOscTest : public BindingFixture {
protected:
    static t_atom longAtom(t_atom_long v)
    {
        t_atom a{};
        atom_setlong(&a, v);
        return a;
    }
    static t_atom floatAtom(double v)
    {
        t_atom a{};
        atom_setfloat(&a, v);
        return a;
    }
    static t_atom symbolAtom(char const* s)
    {
        t_atom a{};
        atom_setsym(&a, gensym(s));
        return a;
    }

    // An argument-free message for the given address, ready for Add calls.
    static kvx::OscMessage message(char const* address) { return kvx::OscMessage(kvx::OscAddressPattern(address)); }

    // The bytes of the FullPacket events, one per event that was one.
    std::vector<std::vector<unsigned char>> packets()
    {
        // Reading events() drains the log, so any non-packet output since the last read is
        // discarded here and unseen by a later sent().
        std::vector<std::vector<unsigned char>> found;
        for (maxhost::OutletEvent const& e : events())
            if (std::string(e.selector->s_name) == "FullPacket")
                found.push_back(e.packet);
        return found;
    }

    static std::vector<t_atom> fullPacketAtoms(std::vector<unsigned char> const& packet)
    {
        // A FullPacket carries two long atoms: the byte count, then the address of the bytes cast
        // to an integer, so the vector must stay alive until the conversion has read it.
        return {longAtom(static_cast<t_atom_long>(packet.size())), longAtom(reinterpret_cast<t_atom_long>(packet.data()))};
    }
};

TEST_F(MaxWrapperOscTest, AtomsBecomeTypedArguments)
{
    // Each atom type maps to one OSC type: longs to 'h' (int64), floats to 'f' (float32, where 0.5
    // is exact) and symbols to strings. The largest long checks that nothing is narrowed on the
    // way.
    std::vector<t_atom> atoms = {longAtom(3), floatAtom(0.5), symbolAtom("left"), longAtom(std::numeric_limits<t_atom_long>::max())};
    // A null object is accepted; a valid conversion needs no object.
    kvx::OscMessage const m = maxmsp::Atoms2OscMessage(nullptr, gensym("/gain"), 4, atoms.data());
    EXPECT_EQ(m.GetAddressPattern().GetText(), "/gain");
    ASSERT_EQ(m.GetNumArguments(), 4u);
    EXPECT_EQ(m[0].GetType(), 'h');
    EXPECT_EQ(m[0].GetInt64(), 3);
    EXPECT_EQ(m[1].GetType(), 'f');
    EXPECT_EQ(m[1].GetFloat32(), 0.5f);
    EXPECT_EQ(m[2].GetString(), "left");
    EXPECT_EQ(m[3].GetInt64(), std::numeric_limits<int64_t>::max());
}

TEST_F(MaxWrapperOscTest, SelectorsThatAreNoAddressAreRefused)
{
    t_atom three = longAtom(3);
    // Only a leading '/' counts, so "a/b" is refused too, and the error is thrown rather than
    // posted. The quoted text is the selector, a space and the atoms, so with no atoms it ends in
    // a space.
    EXPECT_EQ(thrownMessage([&] { maxmsp::Atoms2OscMessage(nullptr, gensym("gain"), 1, &three); }),
              "malformed OSC address (missing initial '/') for message \"gain 3\"");
    EXPECT_EQ(thrownMessage([&] { maxmsp::Atoms2OscMessage(nullptr, gensym("gain"), 0, nullptr); }),
              "malformed OSC address (missing initial '/') for message \"gain \"");
    EXPECT_EQ(thrownMessage([&] { maxmsp::Atoms2OscMessage(nullptr, gensym("a/b"), 0, nullptr); }),
              "malformed OSC address (missing initial '/') for message \"a/b \"");
}

TEST_F(MaxWrapperOscTest, TrailingSlashIsWarnedAboutAndKept)
{
    maxhost::Box& box = probe();
    // The root address "/" passes without a console line; only a longer address ending in '/'
    // draws the warning, prefixed with the object's class name.
    EXPECT_EQ(maxmsp::Atoms2OscMessage(box.object(), gensym("/"), 0, nullptr).GetAddressPattern().GetText(), "/");
    EXPECT_THAT(console(), IsEmpty());
    // The kept address is compared with what OscAddressPattern itself makes of "/gain/", not with
    // the raw text.
    EXPECT_EQ(maxmsp::Atoms2OscMessage(box.object(), gensym("/gain/"), 0, nullptr).GetAddressPattern().GetText(),
              kvx::OscAddressPattern("/gain/").GetText())
        << "the address as the OSC layer reads it";
    EXPECT_THAT(console(), ElementsAre("bindingprobe: warning: unexpected '/' at the end of the OSC address for message "
                                       "\"/gain/ \". This should be avoided "));
}

TEST_F(MaxWrapperOscTest, AtomsWithoutOscFormAreRefusedByType)
{
    struct Case {
        short type;
        char const* text;
    };
    // Types with a name appear in parentheses; A_NOTHING gets none. The quoted text holds only the
    // atoms before the refused one, here "/a 1".
    for (Case c : {Case{A_SEMI, "unexpected atom type (A_SEMI) in \"/a 1\""},
                   Case{A_COMMA, "unexpected atom type (A_COMMA) in \"/a 1\""},
                   Case{A_DOLLAR, "unexpected atom type (A_DOLLAR) in \"/a 1\""},
                   Case{A_DOLLSYM, "unexpected atom type (A_DOLLSYM) in \"/a 1\""},
                   Case{A_NOTHING, "unexpected atom type in \"/a 1\""}}) {
        // A zeroed atom with only its type changed, placed second so that a valid atom precedes
        // it.
        std::vector<t_atom> atoms = {longAtom(1), t_atom{}};
        atoms[1].a_type = c.type;
        EXPECT_EQ(thrownMessage([&] { maxmsp::Atoms2OscMessage(nullptr, gensym("/a"), 2, atoms.data()); }), c.text);
    }
}

TEST_F(MaxWrapperOscTest, FullPacketsFromLibloDecode)
{
    lo_message m = lo_message_new();
    lo_message_add_int32(m, 7);
    // 1 << 40 is 1099511627776, beyond int32, so this argument exercises the int64 path through
    // liblo's 'h' tag.
    lo_message_add_int64(m, static_cast<long long>(int64_t{1} << 40));
    lo_message_add_float(m, 0.25f);
    lo_message_add_string(m, "x");
    std::vector<unsigned char> const single = serialise(m, "/gain");

    lo_bundle inner = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_bundle_add_message(inner, "/b", m);
    // The outer bundle carries time tag {5, 6} and holds a message followed by an inner bundle
    // with an immediate time tag.
    lo_bundle outer = lo_bundle_new(lo_timetag{5, 6});
    lo_bundle_add_message(outer, "/a", m);
    lo_bundle_add_bundle(outer, inner);
    std::vector<unsigned char> const nested = serialise(outer);
    lo_bundle_free_recursive(outer);

    std::vector<t_atom> atoms = fullPacketAtoms(single);
    kvx::OscBundle const one = maxmsp::FullPacketToBundle(atoms.data(), 2);
    ASSERT_EQ(one.GetNumElements(), 1u);
    EXPECT_EQ(one[0].GetMessage()->ToString(), "/gain 7 1099511627776 0.25 \"x\"");

    atoms = fullPacketAtoms(nested);
    kvx::OscBundle const flat = maxmsp::FullPacketToBundle(atoms.data(), 2);
    // 1 is the OSC time tag for "immediately"; it replaces whatever tag the incoming packet
    // carried.
    EXPECT_EQ(flat.GetTimeTag(), 1u) << "time tags of incoming packets are not kept";
    ASSERT_EQ(flat.GetNumElements(), 2u) << "nested bundles are dissolved";
    // Dissolving keeps document order: the outer message /a comes before the inner bundle's /b.
    EXPECT_EQ(flat[0].GetMessage()->GetAddressPattern().GetText(), "/a");
    EXPECT_EQ(flat[1].GetMessage()->GetAddressPattern().GetText(), "/b");
}

TEST_F(MaxWrapperOscTest, FullPacketArgumentsAreChecked)
{
    // A negative length or a null pointer yields an empty bundle without an error, while a wrong
    // atom count or a symbol where a number belongs throws.
    std::vector<t_atom> atoms = {longAtom(-1), longAtom(1234)};
    EXPECT_EQ(maxmsp::FullPacketToBundle(atoms.data(), 2).GetNumElements(), 0u);
    atoms = {longAtom(16), longAtom(0)};
    EXPECT_EQ(maxmsp::FullPacketToBundle(atoms.data(), 2).GetNumElements(), 0u);
    atoms = {longAtom(1), longAtom(2), longAtom(3)};
    EXPECT_EQ(thrownMessage([&] { maxmsp::FullPacketToBundle(atoms.data(), 3); }), "invalid FullPacket message  : 1 2 3");
    atoms = {symbolAtom("a"), longAtom(2)};
    EXPECT_EQ(thrownMessage([&] { maxmsp::FullPacketToBundle(atoms.data(), 2); }), "invalid FullPacket message  : a 2");
}

TEST_F(MaxWrapperOscTest, CorruptedPacketsSaySoAndLeaveTheLockFree)
{
    // Bytes that begin neither with '/' nor with the bundle marker draw the corruption message,
    // which lists objects that should be avoided between the source and this conversion.
    std::vector<unsigned char> const garbage = {'x', 'y', 'z', 0};
    std::vector<t_atom> atoms = fullPacketAtoms(garbage);
    EXPECT_EQ(thrownMessage([&] { maxmsp::FullPacketToBundle(atoms.data(), 2); }),
              "Corrupted FullPacket message. Make sure you don't use [speedlim] or [zl] or [defer] or [deferlow], etc.");
    // The address /a and a type tag string naming one int32, then a single byte where four are
    // needed; the OSC reader's own error text is passed through.
    std::vector<unsigned char> const truncated = {'/', 'a', 0, 0, ',', 'i', 0, 0, 0};
    atoms = fullPacketAtoms(truncated);
    EXPECT_THAT(thrownMessage([&] { maxmsp::FullPacketToBundle(atoms.data(), 2); }), HasSubstr("OSC input stream"));

    bool converted = false;
    // The second thread matters: a lock left held by a failed call would make this call wait, and
    // the join would never return. A call on the same thread could hide that.
    std::thread other([&] { converted = maxmsp::Atoms2OscMessage(nullptr, gensym("/after"), 0, nullptr).GetNumArguments() == 0; });
    other.join();
    EXPECT_TRUE(converted);
}

TEST_F(MaxWrapperOscTest, MessagesLeaveAsSelectorAndAtoms)
{
    maxhost::Box& box = probe();
    // Each message leaves from outlet 0, its address as the selector and its arguments as atoms.
    maxmsp::DumpOsc(box.object(), message("/stop"));
    kvx::OscMessage m = message("/open");
    m.Add(kvx::String("C:\\a.wav"));
    m.Add(static_cast<long long>(int64_t{1} << 40));
    m.Add(true);
    maxmsp::DumpOsc(box.object(), m);
    maxmsp::DumpBang(box.object());
    // Backslashes in strings become forward slashes, the 64-bit integer keeps all its digits, and
    // true becomes 1. DumpBang sends a plain bang.
    EXPECT_THAT(sent(), ElementsAre("0 /stop", "0 /open C:/a.wav 1099511627776 1", "0 bang"));
}

TEST_F(MaxWrapperOscTest, ArgumentsWithoutAtomFormAreSkippedAndPosted)
{
    maxhost::Box& box = probe();
    kvx::OscMessage blobOnly = message("/data");
    blobOnly.Add(kvx::OscArgument(kvx::MemoryBlock()));
    // A message whose only argument is a blob sends nothing at all and posts one error instead.
    maxmsp::DumpOsc(box.object(), blobOnly);
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_THAT(console(), ElementsAre("error in maxmsp::OutletOsc (unexpected type tag)"));

    kvx::OscMessage mixed = message("/data");
    mixed.Add(1);
    mixed.Add(kvx::OscArgument(kvx::MemoryBlock()));
    // ConvertArgumentsToAtoms skips the blob and keeps the int, posting its own error text for the
    // skipped argument.
    kvx::Vector<maxmsp::Atom> const atoms = maxmsp::ConvertArgumentsToAtoms(mixed);
    EXPECT_EQ(atoms.Size(), 1u);
    EXPECT_THAT(console(), ElementsAre("error: error here (unexpected OSC type tag) "));
}

TEST_F(MaxWrapperOscTest, BundlesLeaveAsOneMessageOrOnePacket)
{
    maxhost::Box& box = probe();
    kvx::OscBundle one;
    one.AddMessage("/progress", 0.5);
    // With the last argument false, a bundle of one message still leaves as that plain message,
    // not as a packet.
    maxmsp::DumpOsc(box.object(), one, false);
    EXPECT_THAT(sent(), ElementsAre("0 /progress 0.5"));

    // An empty bundle with false leaves as a 16-byte FullPacket: the 8-byte "#bundle" marker and
    // the 8-byte time tag, which liblo reads as an empty bundle.
    maxmsp::DumpOsc(box.object(), kvx::OscBundle(), false);
    // packets() drains the log, so the sent() below sees only the output of the next call.
    std::vector<std::vector<unsigned char>> empty = packets();
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].size(), 16u);
    EXPECT_THAT(readWithLiblo(empty[0]), ElementsAre("[", "]"));

    // With true, an empty bundle sends nothing, and a bundle of two messages sends each one as its
    // own message, in order.
    maxmsp::DumpOsc(box.object(), kvx::OscBundle(), true);
    EXPECT_THAT(sent(), IsEmpty());

    kvx::OscBundle two;
    two.AddMessage("/a", 1LL);
    two.AddMessage("/b", "x");
    maxmsp::DumpOsc(box.object(), two, true);
    EXPECT_THAT(sent(), ElementsAre("0 /a 1", "0 /b x"));
}

TEST_F(MaxWrapperOscTest, PacketsKeepSixtyFourBitIntegersAndNesting)
{
    maxhost::Box& box = probe();
    kvx::OscBundle inner;
    inner.AddMessage("/big", static_cast<long long>(int64_t{1} << 40));
    inner.AddMessage("/small", -3LL);
    kvx::OscBundle outer;
    outer.Add(inner);
    maxmsp::DumpOsc(box.object(), outer, false);
    std::vector<std::vector<unsigned char>> sentPackets = packets();
    ASSERT_EQ(sentPackets.size(), 1u) << "a bundle whose only element is a bundle leaves as a bundle";
    // The packet keeps both levels of nesting and tags both integers with the 64-bit 'h', even -3,
    // which would fit in 32 bits.
    EXPECT_THAT(readWithLiblo(sentPackets[0]), ElementsAre("[", "[", "/big h1099511627776", "/small h-3", "]", "]"));

    // With true, the same nested bundle is flattened into two messages in their order within the
    // inner bundle.
    maxmsp::DumpOsc(box.object(), outer, true);
    EXPECT_THAT(sent(), ElementsAre("0 /big 1099511627776", "0 /small -3"));
}

TEST_F(MaxWrapperOscTest, AnObjectWithoutDumpOutletSaysSo)
{
    maxhost::Box& box = probe();
    // Clearing the stored dumpout leaves the object without a dump outlet, so the bang is posted
    // as an error instead of being sent.
    object_obex_store(box.object(), gensym("dumpout"), nullptr);
    maxmsp::DumpBang(box.object());
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_THAT(console(), ElementsAre("bindingprobe: error: no dump outlet "));
}

} // namespace

} // namespace maxmsptest
