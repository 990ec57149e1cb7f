/*
 * Tests the help printer usage by redirecting the library's report callback into HelpCapture.
 * HelpCapture keeps the printed text and maps each printed catalogue text back to its key. The
 * tests compare the key sequence of every topic in plain text and in HTML, look for anchor and
 * link markers in the HTML output, and confirm that quiet mode prints nothing. Two further tests
 * check the entry table from usageEntries against the message catalogue and against the option
 * parser, which is probed through LeccmdRun for each option it may know.
 */
#include "program/Usage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LeccmdRun.h"
#include "grelm/LangMessages.h"
#include "grelm/MessageKeys.h"
#include "grelm/QVXCallbacks.h"
#include "program/OptionChain.h"
#include "program/UsageEntries.h"

namespace {

using namespace qvx_internal;

// These keys frame the help rather than describe an option: the short help, the introduction, and
// the HTML head and foot. HelpCapture maps them along with the entry keys.
char const* const kFrameKeys[] = {"leccmd:usagehelp", "leccmd:helpintro", "leccmd:helphtml_head",
                                  "leccmd:helphtml_food"};

// Records what one help call prints: the whole text, and the catalogue keys
// of the texts it printed, in order. A catalogue text reaches the report
// callback either as the format itself or as the argument of "\n%s\n".
class HelpCapture {
public:
    // Saves the callback and the quiet state, then clears quiet so that output is produced. It
    // makes this object the target of the static record callback; because that pointer is shared,
    // only one capture can be active at a time.
    HelpCapture() : saved(gQVXCallbacks.reportMessage), wasQuiet(quiet())
    {
        qvx_test::loadCatalogueQuietly();
        unset_quiet();
        current() = this;
        gQVXCallbacks.reportMessage = &record;
        // Maps each catalogue text to its key. If two keys have the same text, the later
        // assignment wins.
        for (char const* key : kFrameKeys)
            keyOfText[LookupMessage(key)] = key;
        for (UsageEntry const& e : usageEntries())
            keyOfText[LookupMessage(e.key)] = e.key;
    }
    // Puts back the saved callback. Quiet is set again only when it was set before the capture was
    // built.
    ~HelpCapture()
    {
        gQVXCallbacks.reportMessage = saved;
        current() = nullptr;
        if (wasQuiet)
            set_quiet();
    }
    // Not copyable, because the static pointer names exactly one capture.
    HelpCapture(HelpCapture const&) = delete;
    HelpCapture& operator=(HelpCapture const&) = delete;

    // Clears the previous call's text and keys, so each call holds the output of one help call
    // only.
    void run(char const* program, char const* topic)
    {
        output.clear();
        keys.clear();
        usage(program, topic);
    }

    std::string output;
    std::vector<std::string> keys;

private:
    // A function-local static lets record, a plain function pointer with no user data, find the
    // active capture.
    static HelpCapture*& current()
    {
        static HelpCapture* capture = nullptr;
        return capture;
    }
    // A catalogue text is either the format itself or, for the format "\n%s\n", its first
    // argument. That argument is read from a copy because args is used again by vsnprintf, and a
    // va_list that has been read cannot be reused.
    static void record(char const* format, va_list args)
    {
        HelpCapture& self = *current();
        char const* text = format;
        va_list copy;
        va_copy(copy, args);
        if (std::strcmp(format, "\n%s\n") == 0)
            text = va_arg(copy, char const*);
        va_end(copy);
        // Texts that are not in the map, such as the banner or formatted pieces, add no key but
        // still go to output.
        auto const it = self.keyOfText.find(text);
        if (it != self.keyOfText.end())
            self.keys.push_back(it->second);
        // Each message is formatted into 16384 bytes, and vsnprintf cuts longer ones at that size.
        char buffer[16384];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        self.output += buffer;
    }

    std::map<std::string, std::string> keyOfText;
    void (*saved)(char const*, va_list);
    bool wasQuiet;
};

// Removes the HTML head and foot keys, leaving a sequence that is compared with the plain-text
// one.
std::vector<std::string> withoutHtmlFrame(std::vector<std::string> keys)
{
    std::erase(keys, "leccmd:helphtml_head");
    std::erase(keys, "leccmd:helphtml_food");
    return keys;
}

// Overlapping matches are counted as well, because the search starts again one character after
// each hit.
std::size_t count(std::string const& text, std::string const& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(Usage, EveryTopicPrintsTheSameKeysAsPlainTextAndAsHtml)
{
    // The first key each letter prints ("a" and "h" begin with the introduction; "z" names no section).
    std::map<char, char const*> const firstKey = {
        {'h', "leccmd:helpintro"},         {'A', "leccmd:usageAna"},        {'p', "leccmd:usageproc"},
        {'i', "leccmd:usageinput"},        {'e', "leccmd:usage-envintro"},  {'f', "leccmd:usage-filterintro"},
        {'o', "leccmd:usageoutput"},       {'r', "leccmd:usage-rnd"},       {'s', "leccmd:usage-shape"},
        {'t', "leccmd:usage-transient"},   {'v', "leccmd:usage-vufintro"},  {'a', "leccmd:helpintro"},
        {'z', nullptr},
    };
    HelpCapture capture;
    // Each topic is "-h" plus the letter. The same topic with "html" added must print the same
    // keys between the HTML head and foot, and only the plain text carries the "version : "
    // banner.
    for (auto const& [letter, first] : firstKey) {
        std::string const topic = std::string("-h") + letter;
        SCOPED_TRACE(topic);
        capture.run("quavix", topic.c_str());
        std::vector<std::string> const plain = capture.keys;
        EXPECT_NE(capture.output.find("version : "), std::string::npos) << "plain text opens with the banner";
        capture.run("quavix", (topic + "html").c_str());
        std::vector<std::string> const html = capture.keys;
        EXPECT_EQ(capture.output.find("version : "), std::string::npos) << "HTML has no banner";
        ASSERT_GE(html.size(), 2u);
        EXPECT_EQ(html.front(), "leccmd:helphtml_head");
        EXPECT_EQ(html.back(), "leccmd:helphtml_food");
        EXPECT_EQ(withoutHtmlFrame(html), plain);
        // For 'z' the plain output has no catalogue key at all, though the banner check above
        // still applies to it.
        if (first) {
            ASSERT_FALSE(plain.empty());
            EXPECT_EQ(plain.front(), first);
        } else {
            EXPECT_TRUE(plain.empty());
        }
    }
}

TEST(Usage, ShortHelpIntroductionAndWholeHelp)
{
    HelpCapture capture;
    using Keys = std::vector<std::string>;
    // With no program and no topic, usage prints only the short help, and "-h" alone does the
    // same.
    capture.run(nullptr, nullptr);
    EXPECT_EQ(capture.keys, Keys{"leccmd:usagehelp"});
    capture.run("quavix", "-h");
    EXPECT_EQ(capture.keys, Keys{"leccmd:usagehelp"});
    // "-hh" asks for the introduction. In "-hhtml" the second letter is again h, so it prints the
    // same introduction with the banner.
    capture.run("quavix", "-hh");
    EXPECT_EQ(capture.keys, Keys{"leccmd:helpintro"});
    // Only "html" from the fourth character on asks for HTML.
    capture.run("quavix", "-hhtml");
    EXPECT_EQ(capture.keys, Keys{"leccmd:helpintro"});
    EXPECT_NE(capture.output.find("version : "), std::string::npos);

    // "-ha" prints the introduction and then every distinct entry key exactly once, so the count
    // is one more than the set of keys.
    capture.run("quavix", "-ha");
    std::set<std::string> distinct;
    for (UsageEntry const& e : usageEntries())
        distinct.insert(e.key);
    EXPECT_EQ(capture.keys.size(), distinct.size() + 1) << "every entry once, after the introduction";
    EXPECT_EQ(std::set<std::string>(capture.keys.begin() + 1, capture.keys.end()), distinct);
    // In the whole help the lpc order entry must come directly after usage-J and appear only once.
    auto const lpc = std::find(capture.keys.begin(), capture.keys.end(), "leccmd:usage-lpcorder");
    ASSERT_NE(lpc, capture.keys.end());
    EXPECT_EQ(lpc[-1], "leccmd:usage-J");
    EXPECT_EQ(std::count(capture.keys.begin(), capture.keys.end(), "leccmd:usage-lpcorder"), 1);

    // In the -he section the lpc order entry comes last, directly after usage-envf0max.
    capture.run("quavix", "-he");
    ASSERT_GE(capture.keys.size(), 2u);
    EXPECT_EQ(capture.keys.back(), "leccmd:usage-lpcorder");
    EXPECT_EQ(capture.keys.end()[-2], "leccmd:usage-envf0max");
}

TEST(Usage, HtmlAnchorsLinksAndReferences)
{
    HelpCapture capture;
    // Each case lists fragments that must and must not appear. In HTML, anchors show as [TAG
    // "name"] and links as [REF "page#target">label]. A path program prints only its last
    // component, so "/usr/local" never shows. Under -ha links go to qvxhelpAll.html, while section
    // references keep their own page. Plain text quotes "tool -ht", a null program prints as
    // quavix, and "bin/" prints the reference without a program name.
    struct Case {
        char const* program;
        char const* topic;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } const cases[] = {
        {"/usr/local/bin/tool", "-hAhtml",
         {"[TAG \"-hA\"]", "[TAG \"-Apic\"]", "[REF \"qvxhelpAnalyse.html#-Apic\">(see details)]",
          "[REF \"qvxhelpOutput.html#-ho\">qvx output ]", "[REF \"qvxhelpOutput.html#-O\">tool -O]",
          "[startLIST]", "[endLIST]", "Help of tool, phase vocoder library version 2.99.94"},
         {"/usr/local"}},
        {"tool", "-hvhtml", {"[REF \"qvxhelpVUF.html#-vu_rth\">(see details)]", "[TAG \"-vu_rth\"]"}, {}},
        {"tool", "-hahtml",
         {"[REF \"qvxhelpAll.html#-vu_rth\">(see details)]", "[REF \"qvxhelpAll.html#-cross-exp\">-cross-exp]",
          "[REF \"qvxhelpTransients.html#-ht\">Transients ]", "[TAG \"-hf\"]"},
         {"qvxhelpVUF.html"}},
        {"tool", "-hphtml",
         {"[TAG \"-cross-ps\"]", "[TAG \"-cross-exp\"]", "[REF \"qvxhelpProcessing.html#-cross-exp\">-cross-exp]",
          "[REF \"qvxhelpProcessing.html#-cross_ps\">tool -cross_ps]",
          "[REF \"qvxhelpTransients.html#-ht\">Transients ]", "[REF \"qvxhelpFilter.html#-Fsub\">(see details)]",
          "[REF \"qvxhelpFilter.html#filtermodules\">Filter module description]"},
         {"(-Fsub)"}},
        {"tool", "-hp", {"\"tool -ht\"", "\"tool -cross_ps\"", " -cross_ps value", "(see details)"}, {"[REF", "[TAG"}},
        {nullptr, "-hp", {"\"quavix -ht\""}, {}},
        {"bin/", "-hp", {"(see -ht)"}, {"\" -ht\""}},
        {"bin/", "-hphtml", {"[REF \"qvxhelpTransients.html#-ht\">-ht]"}, {}},
        {"tool", "-ht", {"95% of the frames"}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.program ? c.program : "(null)") + " " + c.topic);
        capture.run(c.program, c.topic);
        for (std::string const& text : c.present)
            EXPECT_NE(capture.output.find(text), std::string::npos) << "lacks " << text;
        for (std::string const& text : c.absent)
            EXPECT_EQ(capture.output.find(text), std::string::npos) << "holds " << text;
    }
    // The five adaptation entries read as options of the subtraction filter in HTML only.
    capture.run("tool", "-hfhtml");
    EXPECT_EQ(count(capture.output, "(-Fsub)"), 5u);
    EXPECT_NE(capture.output.find("[TAG \"-avgamma\"]-avgamma n (-Fsub)"), std::string::npos);
    capture.run("tool", "-hf");
    EXPECT_EQ(count(capture.output, "(-Fsub)"), 0u);
}

TEST(Usage, QuietLibraryPrintsNothing)
{
    HelpCapture capture;
    // Quiet is set after the capture cleared it, so every topic, the null one included, must
    // produce an empty string.
    set_quiet();
    for (char const* topic : {static_cast<char const*>(nullptr), "-h", "-ha", "-hahtml"}) {
        capture.run("quavix", topic);
        EXPECT_EQ(capture.output, "") << (topic ? topic : "(null)");
    }
}

// Every catalogue text of the help is registered with one string per argument
// its entry passes, and every link points at an anchor that some entry sets.
TEST(Usage, EntriesFitTheirTextsAndLinksReachAnAnchor)
{
    // All anchors are collected first, so a link may point at an entry that comes later in the
    // table.
    std::set<std::string> anchors;
    for (UsageEntry const& e : usageEntries())
        if (e.anchor)
            anchors.insert(e.anchor);
    for (UsageEntry const& e : usageEntries()) {
        SCOPED_TRACE(e.key);
        // messageKeyArguments gives one letter per argument of the catalogue text. An entry
        // passing two arguments needs exactly "ss", and an entry passing none needs an empty
        // string.
        char const* const letters = messageKeyArguments(e.key);
        ASSERT_NE(letters, nullptr) << "unregistered";
        EXPECT_EQ(letters, std::string(e.args.size(), 's'));
        EXPECT_LE(e.args.size(), kUsageMaxArgs);
        for (UsageArg const& arg : e.args) {
            // An argument that prints an anchor needs its entry to declare one.
            if (arg.kind == UsageArgKind::Anchor) {
                EXPECT_NE(e.anchor, nullptr);
            }
            if (arg.kind == UsageArgKind::Link || arg.kind == UsageArgKind::OptionRef ||
                arg.kind == UsageArgKind::CommandRef) {
                // Link, option and command references must resolve to a help section through
                // usageSectionOf.
                EXPECT_NE(usageSectionOf(arg.target), nullptr) << arg.target;
                // The reference to "-cross_ps" uses the option's own name, not its entry's anchor.
                if (std::strcmp(arg.target, "-cross_ps") != 0) {
                    EXPECT_TRUE(anchors.count(arg.target)) << "no anchor " << arg.target;
                }
            }
            // A section reference needs an existing anchor and a label to print.
            if (arg.kind == UsageArgKind::SectionRef) {
                EXPECT_TRUE(anchors.count(arg.target)) << arg.target;
                EXPECT_NE(arg.label, nullptr);
            }
        }
    }
    // The frame keys are not in usageEntries, so their argument letters are checked here directly.
    EXPECT_STREQ(messageKeyArguments("leccmd:helphtml_head"), "ss");
    EXPECT_STREQ(messageKeyArguments("leccmd:helpintro"), "s");
}

// An option is known when the parser takes it alone, or followed by values.
bool unknownToParser(char const* option)
{
    // Returns false at the first probe whose outcome lacks the unknown-flag text, even if that
    // probe failed for another reason, such as a missing value.
    for (std::vector<char const*> const& args : {std::vector<char const*>{option}, {option, "1", "2"}}) {
        qvx_test::LeccmdRun run(args);
        if (run.parseOutcome().find(qvx_test::keyText("leccmd:unknownflag")) == std::string::npos)
            return false;
    }
    return true;
}

// Options the parser reads that the help leaves out: refused or ignored
// ones, the help itself and settings of the library's own callers.
std::set<std::string> const kUndocumented = {
    "-dup",   "-resW",   "-o",       "-xp_pipe", "-psn",    "-h",        "-numC",
    "-ramp",  "-nvec",   "-sync_pc", "-parover", "-tirel",  "-synsub",   "-filterFreqLimFac",
};

TEST(Usage, EveryParserOptionHasAnEntryAndEveryEntryNamesAParserOption)
{
    // Every whitespace-separated word of an entry's options string counts as documented.
    std::set<std::string> documented;
    for (UsageEntry const& e : usageEntries()) {
        std::istringstream words(e.options);
        for (std::string w; words >> w;)
            documented.insert(w);
    }
    // Options whose match is Identity are left out of named. None of the probes below ever gives
    // them to the parser as typed text.
    std::set<std::string> named;
    for (std::size_t k = 0; k < kNamedOptionCount; ++k)
        if (kNamedOptions[k].match != OptionMatch::Identity)
            named.insert(kNamedOptions[k].name);

    // A documented option that is not in the chain must still be accepted by one of the two parser
    // probes.
    for (std::string const& option : documented) {
        if (named.count(option))
            continue;
        EXPECT_FALSE(unknownToParser(option.c_str())) << "the help describes an unknown option " << option;
    }

    std::set<std::string> known = named;
    // Single-letter options are found by probing every letter from -A to -z. isalpha skips the
    // characters between Z and a.
    for (char c = 'A'; c <= 'z'; ++c) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            continue;
        std::string const option = std::string("-") + c;
        if (!unknownToParser(option.c_str()))
            known.insert(option);
    }
    for (std::string const& option : known) {
        if (!kUndocumented.count(option)) {
            EXPECT_TRUE(documented.count(option)) << "no help entry describes " << option;
        }
    }
    // The exception list must hold in both directions: each name is a real parser option, and none
    // of them has gained an entry.
    for (std::string const& option : kUndocumented) {
        EXPECT_TRUE(known.count(option)) << option << " is not an option of the parser";
        EXPECT_FALSE(documented.count(option)) << option << " has an entry after all";
    }
}

} // namespace
