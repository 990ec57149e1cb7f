/*
 * Checks the conversion between OSC bundles and host dictionaries in both directions. Each message
 * becomes one entry keyed by its address, and the entries are read back in the host's key order.
 * Further tests cover keys that are no OSC address, empty and null dictionaries, and objects that
 * are no dictionary. The fixture builds a four-message state and owns each dictionary.
 */
#include "BindingFixture.h"

#include "maxmsp/MaxWrapperDict.h"

#include "ThrownMessage.h"
#include "osc/OscAddressPattern.h"

#include <gmock/gmock.h>

#include <memory>

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::thrownMessage;

namespace maxmsptest {

namespace {

class MaxWrapperDictTest : public BindingFixture {
protected:
    using Dictionary = std::unique_ptr<t_dictionary, t_max_err (*)(void*)>;
    // Wraps a dictionary so object_free releases it when the pointer goes out of scope, even when
    // an assertion ends the test early.
    static Dictionary own(t_dictionary* d) { return Dictionary(d, &object_free); }

    // Builds one message of each shape: a single float, two strings, no arguments, and a boolean.
    static kvx::OscBundle stateBundle()
    {
        kvx::OscBundle state;
        state.AddMessage("/gain", 0.5);
        kvx::OscMessage names(kvx::OscAddressPattern("/name"));
        names.Add("left");
        names.Add("right");
        state.Add(names);
        state.Add(kvx::OscMessage(kvx::OscAddressPattern("/reset")));
        state.AddMessage("/loop", true);
        return state;
    }

    static std::vector<std::string> lines(kvx::StringArray const& texts)
    {
        std::vector<std::string> out;
        for (kvx::String const& t : texts)
            out.push_back(t.ToStdString());
        return out;
    }
};

TEST_F(MaxWrapperDictTest, OneEntryPerMessageKeyedByItsAddress)
{
    Dictionary d = own(maxmsp::OscToDict(stateBundle()));
    EXPECT_EQ(dictionary_getentrycount(d.get()), 4);

    // A message with one argument becomes a single atom. Two arguments or none become an atom
    // array, as /reset shows with a count of 0.
    EXPECT_EQ(dictionary_entryisatomarray(d.get(), gensym("/gain")), 0);
    t_atom gain{};
    ASSERT_EQ(dictionary_getatom(d.get(), gensym("/gain"), &gain), MAX_ERR_NONE);
    EXPECT_EQ(gain.a_type, A_FLOAT);
    EXPECT_EQ(atom_getfloat(&gain), 0.5);

    EXPECT_EQ(dictionary_entryisatomarray(d.get(), gensym("/name")), 1);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d.get(), gensym("/name"), &ac, &av), MAX_ERR_NONE);
    ASSERT_EQ(ac, 2);
    EXPECT_STREQ(atom_getsym(&av[1])->s_name, "right");

    EXPECT_EQ(dictionary_entryisatomarray(d.get(), gensym("/reset")), 1);
    ASSERT_EQ(dictionary_getatoms(d.get(), gensym("/reset"), &ac, &av), MAX_ERR_NONE);
    EXPECT_EQ(ac, 0);

    t_atom loop{};
    ASSERT_EQ(dictionary_getatom(d.get(), gensym("/loop"), &loop), MAX_ERR_NONE);
    EXPECT_EQ(loop.a_type, A_LONG) << "booleans are kept as integers";
}

TEST_F(MaxWrapperDictTest, ReadBackInTheHostsKeyOrder)
{
    Dictionary d = own(maxmsp::OscToDict(stateBundle()));
    kvx::OscBundle const back = maxmsp::DictToBundle(nullptr, d.get());
    EXPECT_THAT(lines(back.ToStringArray()),
                ElementsAre("/gain 0.5", "/name \"left\" \"right\"", "/reset", "/loop 1"));
    // Reading back turns the boolean into an OSC 'h' argument, and string arguments print with
    // quotes.
    EXPECT_EQ(back[3].GetMessage()->operator[](0).GetType(), 'h');
    EXPECT_THAT(console(), IsEmpty());
}

TEST_F(MaxWrapperDictTest, KeysThatAreNoAddressFailTheWholeRestore)
{
    Dictionary d = own(dictionary_new());
    dictionary_appendlong(d.get(), gensym("/fine"), 1);
    dictionary_appendlong(d.get(), gensym("gain"), 1);
    // One key without a leading '/' makes the whole dictionary throw. The message shows that entry
    // as its key followed by its value.
    EXPECT_EQ(thrownMessage([&] { maxmsp::DictToBundle(nullptr, d.get()); }),
              "malformed OSC address (missing initial '/') for message \"gain 1\"");
}

TEST_F(MaxWrapperDictTest, EmptyAndMissingDictionaries)
{
    Dictionary d = own(dictionary_new());
    EXPECT_EQ(maxmsp::DictToBundle(nullptr, d.get()).GetNumElements(), 0u);
    EXPECT_THAT(console(), IsEmpty());
    // An empty dictionary gives an empty bundle and posts nothing. A null one also gives an empty
    // bundle but posts an error line.
    EXPECT_EQ(maxmsp::DictToBundle(nullptr, nullptr).GetNumElements(), 0u);
    EXPECT_THAT(console(), ElementsAre("error: dict is null ?  "));
}

// What the host refuses to list keys of (an object that is no dictionary)
// gives an empty state, and the error names the host's code.
TEST_F(MaxWrapperDictTest, AnObjectThatIsNoDictionaryIsRefusedWithTheHostsCode)
{
    // An atom array is cast to the dictionary type so that DictToBundle gets an object of another
    // kind, and object_free still frees it.
    Dictionary notADictionary(reinterpret_cast<t_dictionary*>(atomarray_new(0, nullptr)), &object_free);
    EXPECT_EQ(maxmsp::DictToBundle(nullptr, notADictionary.get()).GetNumElements(), 0u);
    EXPECT_THAT(console(), ElementsAre("error: couldnt get dict key : MAX_ERR_INVALID_PTR "));
}

} // namespace

} // namespace maxmsptest
