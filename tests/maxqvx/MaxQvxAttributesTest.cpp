// Every attribute of the wrapper's types as a user meets it: what a message
// stores, how it is limited or refused, what the attribute and its "get"
// message answer, which flag bits and changed marks it touches, whether it
// re-makes the run, and what it hands to the audio thread; and the hints each
// attribute shows the inspector.

#include "PlayFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace maxqvxtest {

namespace {

using maxhost::Box;

// A named word of the audio thread's side, read as a double.
struct RealtimeWord {
    // Label used in the "rt name=value" part that apply builds; for the array words it carries the
    // element index, as in "remix4".
    const char* name;
    // Loads one atomic of the realtime state and widens it to double, so float, integer and array
    // words can all be snapshotted and compared the same way.
    std::function<double(const maxqvx::RealtimeState&)> read;
};

// Builds the list of realtime words in a fixed order: apply reads every word before and after a
// message in this order and reports changed ones in it. That is why a step expects "rt envscale0=1
// filterScaling0=0 envscale1=1 filterScaling1=0": the loop below interleaves the envscale and
// filterScaling elements.
std::vector<RealtimeWord> realtimeValues()
{
    // The scalar words come first; each generic lambda takes the state by reference and reads its
    // current value.
    std::vector<RealtimeWord> words = {
        {"transpose", [](auto& rt) { return rt.transpose.load(); }},
        {"envtrans", [](auto& rt) { return rt.envtrans.load(); }},
        {"maxfreq", [](auto& rt) { return rt.maxfreq.load(); }},
        {"lpcorder", [](auto& rt) { return rt.lpcorder.load(); }},
        {"stretch", [](auto& rt) { return rt.stretch.load(); }},
        {"speed", [](auto& rt) { return rt.speed.load(); }},
        {"qfactor", [](auto& rt) { return rt.qfactor.load(); }},
        {"qexp", [](auto& rt) { return rt.qexp.load(); }},
        {"filterMaxfreq", [](auto& rt) { return rt.filterMaxfreq.load(); }},
        {"filterLpcorder", [](auto& rt) { return rt.filterLpcorder.load(); }},
    };
    // The element names are string literals, so the pointers kept in the returned words stay valid
    // after this function returns.
    static const char* const envscale[] = {"envscale0", "envscale1"};
    static const char* const filter[] = {"filterScaling0", "filterScaling1"};
    // Each array element gets its own word. The lambdas capture i by value, so each reads its own
    // element; a capture by reference would point at the loop counter after it has gone out of
    // scope.
    for (int i = 0; i < 2; ++i) {
        // Pushed before the matching filterScaling word, which sets the interleaved order of these
        // names in the reported "rt" text.
        words.push_back({envscale[i], [i](auto& rt) { return rt.envscale[i].load(); }});
        words.push_back({filter[i], [i](auto& rt) { return rt.filterScaling[i].load(); }});
    }
    // The five remix slots, reported as remix0 to remix4, as in "rt remix0=10 remix1=-10
    // remix4=1".
    static const char* const remix[] = {"remix0", "remix1", "remix2", "remix3", "remix4"};
    for (int i = 0; i < 5; ++i)
        words.push_back({remix[i], [i](auto& rt) { return rt.remix[i].load(); }});
    // The four cross-synthesis scaling slots, appended last, so they follow qfactor and qexp in
    // the text: "rt qfactor=7 scaling0=1 ...".
    static const char* const scaling[] = {"scaling0", "scaling1", "scaling2", "scaling3"};
    for (int i = 0; i < 4; ++i)
        words.push_back({scaling[i], [i](auto& rt) { return rt.scaling[i].load(); }});
    // Returned by value; apply calls this once per step and reuses the list for both the before
    // and after reads.
    return words;
}

// Pairs a label with a pointer to one atomic changed mark in RealtimeState, so a single loop can
// clear every mark before a message and read every mark after it.
struct ChangedMark {
    const char* name;
    // Pointer to member, applied as rt.*mark or w->rt->*m.mark; a nonzero value counts as set.
    std::atomic<int32_t> maxqvx::RealtimeState::*mark;
};

// The table's order is the order of names in the "marks" part, e.g. "marks transpose envscale";
// "warp" is not here and is always appended after these. The "reset" entry reads resetRequested,
// which is how the "reset" step shows "marks reset".
const ChangedMark changedMarks[] = {
    {"transpose", &maxqvx::RealtimeState::transposeChanged}, {"envscale", &maxqvx::RealtimeState::envscaleChanged},
    {"remix", &maxqvx::RealtimeState::remixChanged},         {"stretch", &maxqvx::RealtimeState::stretchChanged},
    {"cross", &maxqvx::RealtimeState::crossChanged},         {"filter", &maxqvx::RealtimeState::filterChanged},
    {"reset", &maxqvx::RealtimeState::resetRequested},
};

// Formats atoms as text by borrowing the outlet event's formatter with the selector "list", then
// strips the "list " prefix, so atoms 0.5 and 0.25 come out as "0.5 0.25".
std::string atomsText(long argc, const t_atom* argv)
{
    maxhost::OutletEvent e;
    // The selector only shapes the formatted text here; it is stripped again below.
    e.selector = gensym("list");
    e.atoms.assign(argv, argv + argc);
    std::string text = e.text();
    // rfind with position 0 is a prefix test; substr(5) drops exactly the five characters of "list
    // ". Text without that prefix is returned unchanged.
    return text.rfind("list ", 0) == 0 ? text.substr(5) : text;
}

// Formats a realtime value with %g, which drops trailing zeros: 300.0 becomes "300" and 1/8
// becomes "0.125". So the rt part reads "transpose=300" while the attr and get parts, formatted
// from atoms, read "300.0".
std::string numberText(double v)
{
    // 32 bytes hold any %g form of a double, which uses at most six significant digits plus sign
    // and exponent.
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Test fixture that sends messages to a box and turns every observable effect into one line of
// text, so each expectation is a single string compared with EXPECT_EQ. Boxes, sessions and the
// info reader come from PlayFixture.
class MaxQvxAttributes : public PlayFixture {
protected:
    // Views the box's object as the wrapper's record, so the tests can read flags and rt directly;
    // this holds only for boxes that really are this wrapper.
    t_maxqvx* record(Box& box) { return reinterpret_cast<t_maxqvx*>(box.object()); }

    // Returns the attribute's current value as text, or "" when the object has no attribute by
    // that name. Messages such as "reset", "set", "cross" or "morph" therefore produce no "attr"
    // part.
    std::string attributeValue(Box& box, const std::string& name)
    {
        // Tests that the attribute exists before reading its value.
        if (object_attr_get(box.object(), gensym(name.c_str())) == nullptr)
            return "";
        // Starting from a zero count and a null array lets the getter allocate the atoms, which
        // are freed below with sysmem_freeptr.
        long argc = 0;
        t_atom* argv = nullptr;
        object_attr_getvalueof(box.object(), gensym(name.c_str()), &argc, &argv);
        std::string text = atomsText(argc, argv);
        sysmem_freeptr(argv);
        return text;
    }

    // Drains the session's console and joins its lines with "; ". Each line is written as its kind
    // word and its text, e.g. "error argument transpose too big (set to 4800.000000)". Because the
    // console is taken, each call sees only the lines logged since the previous take.
    std::string consoleText()
    {
        // Indexed by the kind's integer value, so the words must follow the order of the console
        // line kinds.
        static const char* const kinds[] = {"post", "warning", "error", "bug"};
        std::string text;
        // The separator goes in only between lines, so a single line carries no leading "; ".
        for (const maxhost::ConsoleLine& line : session->takeConsole())
            text += std::string(text.empty() ? "" : "; ") + kinds[static_cast<int>(line.kind)] + " " + line.text;
        return text;
    }

    // What the console, the flag word, the changed marks and the run's state
    // say since the marks were cleared: "console ... | flags 0x.. | marks ...
    // | remake", leaving out what is empty.
    std::vector<std::string> effects(t_maxqvx* w, long flagsBefore)
    {
        // Parts are pushed in a fixed order (console, flags, marks, remake), which is the order
        // the expected strings use.
        std::vector<std::string> parts;
        // Reading the console here also empties it, so output logged after this call, such as a
        // query's, is not reported in this part.
        std::string const console = consoleText();
        if (!console.empty())
            parts.push_back("console " + console);
        // Flags are reported only when they differ from flagsBefore. made passes 0, so any nonzero
        // flags at creation show up, such as "flags 0x602".
        if (w->flags != flagsBefore) {
            char flags[32];
            // Printed in hex without padding: 0x603 is reported as "flags 0x603".
            std::snprintf(flags, sizeof flags, "flags 0x%lx", w->flags);
            parts.push_back(flags);
        }
        std::string marks;
        // A mark counts as set when its atomic holds nonzero; apply stores 0 in every mark before
        // sending, so only the message's own marks are seen.
        for (const ChangedMark& m : changedMarks)
            if ((w->rt->*m.mark).load() != 0)
                marks += std::string(marks.empty() ? "marks " : " ") + m.name;
        // The envwarp change is tracked by the warp holder, not by an atomic mark, so it is
        // checked apart and named "warp" after the table's marks.
        if (w->rt->envwarp.changed())
            marks += std::string(marks.empty() ? "marks " : " ") + "warp";
        if (!marks.empty())
            parts.push_back(marks);
        // A run that needs re-making is reported as "remake"; apply resets the state to ready
        // first, so this reflects only the message just sent.
        if (w->rt->state.load() == maxqvx::kNeedsRecreation)
            parts.push_back("remake");
        return parts;
    }

    // Joins what info returns for the box with "; ". apply uses it both for the message's direct
    // answer ("out") and for the query's answer ("get").
    std::string answers(Box& box)
    {
        std::string text;
        for (const std::string& a : info(box))
            text += (text.empty() ? "" : "; ") + a;
        return text;
    }

    // Joins parts with " | " and skips empty ones. This lets apply push its rt part
    // unconditionally: a message that moves no realtime word leaves no trailing separator.
    static std::string joined(const std::vector<std::string>& parts)
    {
        std::string text;
        for (const std::string& p : parts)
            if (!p.empty())
                text += (text.empty() ? "" : " | ") + p;
        return text;
    }

    // Sends the message (and the query, when given) and describes everything
    // the message changed: "attr ... | out ... | get ... | console ... |
    // flags 0x.. | marks ... | remake | rt name=value ...", leaving out what
    // is empty.
    std::string apply(Box& box, const std::string& message, const std::string& query)
    {
        // Record and realtime state are fetched once; the marks, the state word and the realtime
        // words are all read through rt.
        t_maxqvx* w = record(box);
        maxqvx::RealtimeState& rt = *w->rt;
        // Clears every changed mark so effects reports only those this message sets.
        for (const ChangedMark& m : changedMarks)
            (rt.*m.mark).store(0);
        // Takes a pending warp set, if any, and hands it back, so a warp set by an earlier step is
        // consumed before this message. Otherwise "marks warp" could carry over into later steps.
        if (maxqvx::WarpPointSet* pending = rt.envwarp.take())
            rt.envwarp.giveBack(pending);
        // Resets the run's state to ready so that a "remake" in effects comes from this message
        // alone.
        rt.state.store(maxqvx::kReady);
        std::vector<RealtimeWord> const words = realtimeValues();
        std::vector<double> before;
        // Snapshots every realtime word before the message, in the same order that is read
        // afterwards.
        for (const RealtimeWord& word : words)
            before.push_back(word.read(rt));
        long const flagsBefore = w->flags;
        // Drains console lines and answers left from earlier steps; both results are discarded so
        // they are not reported as this message's output.
        session->takeConsole();
        info(box);

        box.send(message);
        std::vector<std::string> parts;
        // The attribute name is the message's first word. find returns npos for a one-word message
        // and substr(0, npos) keeps the whole text: "transpose 300" looks up "transpose", and
        // "reset" looks up "reset", which has no attribute.
        std::string const value = attributeValue(box, message.substr(0, message.find(' ')));
        if (!value.empty())
            parts.push_back("attr " + value);
        // Answers to the message itself, read before any query is sent; "getlatency" gives "out
        // latency 0" this way.
        std::string const out = answers(box);
        if (!out.empty())
            parts.push_back("out " + out);
        // Effects are taken before the query is sent, so console lines from the query are not
        // counted. The query's answer is still placed ahead of them in the text, giving "attr 1 |
        // get channels 1 | console error ...".
        std::vector<std::string> const changed = effects(w, flagsBefore);
        // An empty query skips the "get" part, as with the begin, end and envwarp steps, whose
        // values are read only from the attribute.
        if (!query.empty()) {
            box.send(query);
            parts.push_back("get " + answers(box));
        }
        // Effects go after attr, out and get, matching the expected strings.
        parts.insert(parts.end(), changed.begin(), changed.end());
        std::string values;
        for (size_t i = 0; i < words.size(); ++i) {
            double const now = words[i].read(rt);
            // Exact comparison: only words whose value actually moved are listed. After "stretch
            // 0.001" has set stretch to 0.01, "stretch -1" clamps to 0.01 again and shows "marks
            // stretch" with no rt part.
            if (now != before[i])
                values += std::string(values.empty() ? "rt " : " ") + words[i].name + "=" + numberText(now);
        }
        // Pushed even when empty; joined drops an empty part.
        parts.push_back(values);
        return joined(parts);
    }

    // A box made from the text, then queried: "console ... | flags 0x.. |
    // marks ... | get ...".
    std::string made(const std::string& boxText, const std::vector<std::string>& queries)
    {
        // Drains the console first, so the reported console text is exactly what creating the box
        // logged, such as errors for out-of-range box attributes.
        session->takeConsole();
        Box& box = create(boxText);
        t_maxqvx* w = record(box);
        // flagsBefore is 0, so nonzero flags are always shown. Marks and state are read as
        // creation left them, with nothing cleared first, which is why a plain box already reports
        // "marks transpose | remake".
        std::vector<std::string> parts = effects(w, 0);
        // Each query's answer is appended after the creation effects, giving "... | remake | get
        // transpose 0.0".
        for (const std::string& q : queries) {
            box.send(q);
            parts.push_back("get " + answers(box));
        }
        // The box is freed before returning, so each case starts from a fresh box.
        session->free(box);
        return joined(parts);
    }

    // One row of a check: a message, an optional query and the exact text apply must produce.
    struct Step {
        const char* message;
        // When a row's query is empty, apply skips the get part.
        const char* query; // "" for none
        const char* expected;
    };

    // Runs the steps in order on one box; the message is streamed into the failure output so a
    // failing row is easy to find.
    void check(Box& box, const std::vector<Step>& steps)
    {
        for (const Step& s : steps)
            EXPECT_EQ(apply(box, s.message, s.query), s.expected) << s.message;
    }

    // The inspector's view of every attribute, in the order of registration.
    std::vector<std::string> hints(Box& box)
    {
        // The getter allocates the array of attribute names, which is freed with sysmem_freeptr
        // once all lines are built.
        long count = 0;
        t_symbol** names = nullptr;
        object_attr_getnames(box.object(), &count, &names);
        std::vector<std::string> out;
        // One line per attribute, in the order the names come back: the attribute name followed by
        // each hint it has.
        for (long i = 0; i < count; ++i) {
            std::string line = names[i]->s_name;
            // Hints are tried in this fixed order, so a line always reads label, style, enumvals,
            // order, invisible, paint, whichever of these are present.
            for (const char* hint : {"label", "style", "enumvals", "order", "invisible", "paint"}) {
                long argc = 0;
                t_atom* argv = nullptr;
                // A non-success result means the attribute has no such hint, and that hint is left
                // out; the atoms are freed only on success.
                if (object_attr_attr_getvalueof(box.object(), names[i], gensym(hint), &argc, &argv) != MAX_ERR_NONE)
                    continue;
                // Values are formatted like attribute values, so a multi-word label keeps its
                // quotes, as in label="Window Size".
                line += std::string(" ") + hint + "=" + atomsText(argc, argv);
                sysmem_freeptr(argv);
            }
            out.push_back(line);
        }
        sysmem_freeptr(names);
        return out;
    }
};

// In order on one object: each step starts from what the steps before left.
TEST_F(MaxQvxAttributes, EveryPlayAttributeSetsLimitsAndAnswers)
{
    // One play box takes every step. Each row starts from what the rows before it left, so
    // reordering rows changes the expected text.
    Box& box = create("quavix.play~ snd");
    // Non-integer counts are truncated ("channels 2.7" gives 2, "windowsize 1500.9" gives 1500).
    // Setting a value equal to the current one reports no remake. "transpose off" keeps the stored
    // -4800 in the attribute but answers "off", and the flags go from 0x3 to 0x1.
    check(box, {
        {"channels 2", "getchannels", "attr 2 | get channels 2"},
        {"channels 0", "getchannels", "attr 1 | get channels 1 | console error argument channels too small (set to 1.000000)"},
        {"channels 300", "getchannels", "attr 256 | get channels 256 | console error argument channels too big (set to 256.000000)"},
        {"channels 2.7", "getchannels", "attr 2 | get channels 2"},
        {"channels x", "getchannels", "attr 2 | get channels 2 | console error missing or invalid argument for channels"},
        {"channels", "getchannels", "attr 2 | get channels 2 | console error missing or invalid argument for channels"},
        {"windowsize 2048", "getwindowsize", "attr 2048 | get windowsize 2048 | remake"},
        {"windowsize 2048", "getwindowsize", "attr 2048 | get windowsize 2048"},
        {"windowsize 10", "getwindowsize", "attr 64 | get windowsize 64 | console error argument window size too small (set to 64.000000) | remake"},
        {"windowsize 100000", "getwindowsize", "attr 65536 | get windowsize 65536 | console error argument window size too big (set to 65536.000000) | remake"},
        {"windowsize 1500.9", "getwindowsize", "attr 1500 | get windowsize 1500 | remake"},
        {"windowsize foo", "getwindowsize", "attr 1500 | get windowsize 1500 | console error missing or invalid argument for windowsize"},
        {"fftover 2", "getfftover", "attr 2 | get fftover 2 | remake"},
        {"fftover -1", "getfftover", "attr 0 | get fftover 0 | console error argument frequency oversampling too small (set to 0.000000) | remake"},
        {"fftover 7", "getfftover", "attr 3 | get fftover 3 | console error argument frequency oversampling too big (set to 3.000000) | remake"},
        {"fftover 128", "getfftover", "attr 3 | get fftover 3 | console post note that the FFT size argument has been changed to a frequency oversampling factor = log2(FFTsize/windowsize); error argument frequency oversampling too big (set to 3.000000)"},
        {"fftover", "getfftover", "attr 3 | get fftover 3 | console error missing or invalid argument for fftover"},
        {"oversamp 8", "getoversamp", "attr 8.0 | get oversamp 8.0 | remake"},
        {"oversamp 2", "getoversamp", "attr 3.0 | get oversamp 3.0 | console error argument oversamp too small (set to 3.000000) | remake"},
        {"oversamp 100", "getoversamp", "attr 64.0 | get oversamp 64.0 | console error argument oversamp too big (set to 64.000000) | remake"},
        {"oversamp 5.5", "getoversamp", "attr 5.5 | get oversamp 5.5 | remake"},
        {"oversamp x", "getoversamp", "attr 5.5 | get oversamp 5.5 | console error missing or invalid argument for oversamp"},
        {"transients 1", "gettransients", "attr 1 | get transients on | flags 0x6 | remake"},
        {"transients maybe", "gettransients", "attr 1 | get transients on | console error missing or invalid argument for transients"},
        {"transients", "gettransients", "attr 1 | get transients on | console error missing or invalid argument for transients"},
        {"transients 0.7", "gettransients", "attr 0 | get transients off | flags 0x2 | remake"},
        {"transients off", "gettransients", "attr 0 | get transients off"},
        {"shapeinv yes", "getshapeinv", "attr 1 | get shapeinv on | flags 0x42 | remake"},
        {"shapeinv 0", "getshapeinv", "attr 0 | get shapeinv off | flags 0x2 | remake"},
        {"stereopres enable", "getstereopres", "attr 1 | get stereopres on | flags 0x3 | remake"},
        {"stereopres disable", "getstereopres", "attr 0 | get stereopres off | flags 0x2 | remake"},
        {"stereopres 2", "getstereopres", "attr 1 | get stereopres on | flags 0x3 | remake"},
        {"enable-transpose 0", "gettranspose", "attr 0 | get transpose off | flags 0x1 | marks transpose | remake"},
        {"enable-transpose", "gettranspose", "attr 0 | get transpose off | console error missing or invalid argument for enable-transpose"},
        {"enable-transpose 1", "gettranspose", "attr 1 | get transpose 0.0 | flags 0x3 | marks transpose | remake"},
        {"transpose 300", "gettranspose", "attr 300.0 | get transpose 300.0 | marks transpose | rt transpose=300"},
        {"transpose 6000", "gettranspose", "attr 4800.0 | get transpose 4800.0 | console error argument transpose too big (set to 4800.000000) | marks transpose | rt transpose=4800"},
        {"transpose -9000", "gettranspose", "attr -4800.0 | get transpose -4800.0 | console error argument transpose too small (set to -4800.000000) | marks transpose | rt transpose=-4800"},
        {"transpose off", "gettranspose", "attr -4800.0 | get transpose off | flags 0x1 | marks transpose | remake"},
        {"transpose 100", "gettranspose", "attr 100.0 | get transpose off | marks transpose | rt transpose=100"},
        {"transpose on", "gettranspose", "attr 100.0 | get transpose 100.0 | flags 0x3 | marks transpose | remake"},
        {"transpose", "gettranspose", "attr 100.0 | get transpose 100.0 | console error missing argument for transposition"},
        {"transpose maybe", "gettranspose", "attr 100.0 | get transpose 100.0 | console error invalid argument for transpose"},
        {"transmode auto", "gettransmode", "attr auto | get transmode auto | marks transpose | remake"},
        {"transmode freq", "gettransmode", "attr freq | get transmode freq | marks transpose | remake"},
        {"transmode freq", "gettransmode", "attr freq | get transmode freq"},
        {"transmode sideways", "gettransmode", "attr freq | get transmode freq | console error invalid argument 'sideways' for transmode"},
        {"transmode 1", "gettransmode", "attr freq | get transmode freq | console error missing or invalid argument for transmode"},
        {"transmode time", "gettransmode", "attr time | get transmode time | marks transpose | remake"},
        {"mintrans -600", "getmintrans", "attr -600.0 | get mintrans -600.0 | marks transpose | remake"},
        {"mintrans -6000", "getmintrans", "attr -4800.0 | get mintrans -4800.0 | console error argument mintrans too small (set to -4800.000000) | marks transpose | remake"},
        {"mintrans 50", "getmintrans", "attr 0.0 | get mintrans 0.0 | console error argument mintrans too big (set to 0.000000) | marks transpose | remake"},
        {"mintrans x", "getmintrans", "attr 0.0 | get mintrans 0.0 | console error missing or invalid argument for mintrans"},
        {"maxtrans 600", "getmaxtrans", "attr 600.0 | get maxtrans 600.0 | marks transpose | remake"},
        {"maxtrans 6000", "getmaxtrans", "attr 4800.0 | get maxtrans 4800.0 | console error argument maxtrans too big (set to 4800.000000) | marks transpose | remake"},
        {"maxtrans -5", "getmaxtrans", "attr 0.0 | get maxtrans 0.0 | console error argument maxtrans too small (set to 0.000000) | marks transpose | remake"},
        {"maxtrans", "getmaxtrans", "attr 0.0 | get maxtrans 0.0 | console error missing or invalid argument for maxtrans"},
        {"envpres 1", "getenvpres", "attr 1 | get envpres on | flags 0x83 | marks transpose | remake"},
        {"envpres perhaps", "getenvpres", "attr 1 | get envpres on | console error missing or invalid argument for envpres"},
        {"envpres 0", "getenvpres", "attr 0 | get envpres off | flags 0x3 | marks transpose | remake"},
        {"enable-envtrans 1", "getenvtrans", "attr 1 | get envtrans 1.0 | flags 0x83 | marks transpose | remake"},
        {"enable-envtrans x", "getenvtrans", "attr 1 | get envtrans 1.0 | console error missing or invalid argument for enable-envtrans"},
        {"enable-envtrans 0", "getenvtrans", "attr 0 | get envtrans off | flags 0x3 | marks transpose | remake"},
        {"envtrans 200", "getenvtrans", "attr 200.0 | get envtrans off | marks transpose | rt envtrans=200"},
        {"envtrans 9000", "getenvtrans", "attr 4800.0 | get envtrans off | console error argument envtrans too big (set to 4800.000000) | marks transpose | rt envtrans=4800"},
        {"envtrans on", "getenvtrans", "attr 4800.0 | get envtrans 4800.0 | flags 0x83 | marks transpose | remake"},
        {"envtrans", "getenvtrans", "attr 4800.0 | get envtrans 4800.0 | console error missing argument for envtrans"},
        {"envtrans maybe", "getenvtrans", "attr 4800.0 | get envtrans 4800.0 | console error invalid argument for envtrans"},
        {"envpres 1", "getenvpres", "attr 1 | get envpres on | marks transpose"},
        {"envtrans off", "getenvpres", "attr 4800.0 | get envpres on | marks transpose"},
        {"envpres 0", "getenvpres", "attr 0 | get envpres off | flags 0x3 | marks transpose | remake"},
        {"enable-envscale 1", "getenvscale", "attr 1 | get envscale 1.0 1.0 | flags 0x603 | marks envscale | remake"},
        {"enable-envscale", "getenvscale", "attr 1 | get envscale 1.0 1.0 | console error missing or invalid argument for enable-envscale"},
        {"enable-envscale 0", "getenvscale", "attr 0 | get envscale off | flags 0x3 | marks envscale | remake"},
        {"envscale 0.5", "getenvscale", "attr 0.5 0.5 | get envscale off | marks envscale | rt envscale0=0.5 envscale1=0.5"},
        {"envscale enable", "getenvscale", "attr 0.5 0.5 | get envscale 0.5 0.5 | flags 0x603 | marks envscale | remake"},
        {"envscale 2 x", "getenvscale", "attr 2.0 0.5 | get envscale 2.0 0.5 | marks envscale | rt envscale0=2"},
        {"envscale 1.5 0.25", "getenvscale", "attr 1.5 0.25 | get envscale 1.5 0.25 | marks envscale | rt envscale0=1.5 envscale1=0.25"},
        {"envscale 3 -1", "getenvscale", "attr 2.0 0.0 | get envscale 2.0 0.0 | console error argument envscale too big (set to 2.000000); error argument envscale too small (set to 0.000000) | marks envscale | rt envscale0=2 envscale1=0"},
        {"envscale x", "getenvscale", "attr 2.0 0.0 | get envscale 2.0 0.0 | console error invalid argument for envscale"},
        {"envscale", "getenvscale", "attr 2.0 0.0 | get envscale 2.0 0.0 | console error invalid argument for envscale"},
        {"envscale off", "getenvscale", "attr 2.0 0.0 | get envscale off | flags 0x3 | marks envscale | remake"},
        {"envwarp 1000 1200", "", "attr 0.0 0.0 1000.0 1200.0 | marks warp"},
        {"envwarp 1000 1200 500 600", "", "attr 0.0 0.0 1000.0 1200.0 | console error envwarp argument list must have increasing source frequencies"},
        {"envwarp 1000", "", "attr 0.0 0.0 1000.0 1200.0 | console error envwarp argument list must have even number of points"},
        {"envwarp 1000 -3", "", "attr 0.0 0.0 1000.0 1200.0 | console error envwarp argument list must be positive numbers"},
        {"envwarp", "", "attr 0.0 0.0 1000.0 1200.0 | console error invalid argument for envwarp"},
        {"envwarp on", "getenvscale", "attr 0.0 0.0 1000.0 1200.0 | get envscale 2.0 0.0 | flags 0x603 | marks envscale | remake"},
        {"envwarp 0 0 1000 30000", "", "attr 0.0 0.0 1000.0 22050.0 | console error argument envwarp too big (set to 22050.000000) | marks warp"},
        {"envwarp 0 0 1000 1e11", "", "attr 0.0 0.0 1000.0 22050.0 | console error argument envwarp too big (set to 22050.000000) | marks warp"},
        {"envwarp off", "getenvscale", "attr 0.0 0.0 1000.0 22050.0 | get envscale off | flags 0x3 | marks envscale | remake"},
        {"envmode lpc", "getenvmode", "attr lpc | get envmode lpc"},
        {"envmode cepstrum", "getenvmode", "attr lpc | get envmode lpc | console error invalid argument for envmode"},
        {"envmode 3", "getenvmode", "attr lpc | get envmode lpc"},
        {"envpres 1", "getenvpres", "attr 1 | get envpres on | flags 0x83 | marks transpose | remake"},
        {"envmode trueenv", "getenvmode", "attr trueenv | get envmode trueenv | marks envscale | remake"},
        {"envpres 0", "getenvpres", "attr 0 | get envpres off | flags 0x3 | marks transpose | remake"},
        {"maxfreq 800", "getmaxfreq", "attr 800.0 | get maxfreq 800.0 | rt maxfreq=800 filterMaxfreq=800"},
        {"maxfreq 3.7", "getmaxfreq", "attr 10.0 | get maxfreq 10.0 | console error argument maxfreq too small (set to 10.000000) | rt maxfreq=10 filterMaxfreq=10"},
        {"maxfreq 30000", "getmaxfreq", "attr 22050.0 | get maxfreq 22050.0 | console error argument maxfreq too big (set to 22050.000000) | rt maxfreq=22050 filterMaxfreq=22050"},
        {"maxfreq 1200.9 300", "getmaxfreq", "attr 1200.0 | get maxfreq 1200.0 | rt maxfreq=1200 filterMaxfreq=300"},
        {"maxfreq x", "getmaxfreq", "attr 1200.0 | get maxfreq 1200.0"},
        {"lpcorder 20", "getlpcorder", "attr 20 | get lpcorder 20 | rt lpcorder=20 filterLpcorder=20"},
        {"lpcorder 5000", "getlpcorder", "attr 1024 | get lpcorder 1024 | console error argument lpcorder too big (set to 1024.000000) | rt lpcorder=1024 filterLpcorder=1024"},
        {"lpcorder -3", "getlpcorder", "attr 0 | get lpcorder 0 | console error argument lpcorder too small (set to 0.000000) | rt lpcorder=0 filterLpcorder=0"},
        {"lpcorder 30 40", "getlpcorder", "attr 30 | get lpcorder 30 | rt lpcorder=30 filterLpcorder=40"},
        {"lpcorder 12.9", "getlpcorder", "attr 12 | get lpcorder 12 | rt lpcorder=12 filterLpcorder=12"},
        {"lpcorder x", "getlpcorder", "attr 12 | get lpcorder 12"},
        {"enable-remix 1", "getremix", "attr 1 | get remix 1.0 1.0 1.0 0.0 0.1 | flags 0x13 | marks remix | remake"},
        {"enable-remix nope", "getremix", "attr 1 | get remix 1.0 1.0 1.0 0.0 0.1 | console error missing or invalid argument for enable-remix"},
        {"enable-remix 0", "getremix", "attr 0 | get remix off | flags 0x3 | marks remix | remake"},
        {"remix 0.5 0.25", "getremix", "attr 0.5 0.25 1.0 0.0 0.1 | get remix off | marks remix | rt remix0=0.5 remix1=0.25"},
        {"remix on", "getremix", "attr 0.5 0.25 1.0 0.0 0.1 | get remix 0.5 0.25 1.0 0.0 0.1 | flags 0x13 | marks remix | remake"},
        {"remix 1 2 3 4 0.5 6", "getremix", "attr 1.0 2.0 3.0 4.0 0.5 | get remix 1.0 2.0 3.0 4.0 0.5 | marks remix | rt remix0=1 remix1=2 remix2=3 remix3=4 remix4=0.5"},
        {"remix 20 -30 3 4 2", "getremix", "attr 10.0 -10.0 3.0 4.0 1.0 | get remix 10.0 -10.0 3.0 4.0 1.0 | console error argument remix too big (set to 10.000000); error argument remix too small (set to -10.000000); error argument remix too big (set to 1.000000) | marks remix | rt remix0=10 remix1=-10 remix4=1"},
        {"remix x", "getremix", "attr 10.0 -10.0 3.0 4.0 1.0 | get remix 10.0 -10.0 3.0 4.0 1.0 | console error invalid argument for remix"},
        {"remix", "getremix", "attr 10.0 -10.0 3.0 4.0 1.0 | get remix 10.0 -10.0 3.0 4.0 1.0 | console error invalid argument for remix"},
        {"remix 0.9 x 7", "getremix", "attr 0.9 -10.0 3.0 4.0 1.0 | get remix 0.9 -10.0 3.0 4.0 1.0 | marks remix | rt remix0=0.9"},
        {"remix off", "getremix", "attr 0.9 -10.0 3.0 4.0 1.0 | get remix off | flags 0x3 | marks remix | remake"},
        {"sinmode additive", "getsinmode", "attr additive | get sinmode additive | flags 0x23 | remake"},
        {"sinmode granular", "getsinmode", "attr additive | get sinmode additive | console error invalid argument 'granular' for sinusoids remix mode"},
        {"sinmode 1", "getsinmode", "attr additive | get sinmode additive | console error missing or invalid argument for sinmode"},
        {"sinmode vocoder", "getsinmode", "attr vocoder | get sinmode vocoder | flags 0x3 | remake"},
        {"stretch 2", "getstretch", "attr 2.0 | get stretch 2.0 | marks stretch | rt stretch=2 speed=0.5"},
        {"stretch 1000", "getstretch", "attr 100.0 | get stretch 100.0 | console error argument stretch too big (set to 100.000000) | marks stretch | rt stretch=100 speed=0.01"},
        {"stretch 0.001", "getstretch", "attr 0.01 | get stretch 0.01 | console error argument stretch too small (set to 0.010000) | marks stretch | rt stretch=0.01 speed=100"},
        {"stretch -1", "getstretch", "attr 0.01 | get stretch 0.01 | console error argument stretch too small (set to 0.010000) | marks stretch"},
        {"stretch", "getstretch", "attr 0.01 | get stretch 0.01 | console error missing or invalid argument for stretch"},
        {"speed 0", "getstretch", "attr 0.01 | get stretch 100.0 | marks stretch | rt stretch=100 speed=0.01"},
        {"speed 4", "getstretch", "attr 4.0 | get stretch 0.25 | marks stretch | rt stretch=0.25 speed=4"},
        {"speed -2", "getstretch", "attr 100.0 | get stretch 0.01 | console error argument stretch too small (set to 0.010000) | marks stretch | rt stretch=0.01 speed=100"},
        {"speed 1000", "getstretch", "attr 100.0 | get stretch 0.01 | console error argument stretch too small (set to 0.010000) | marks stretch"},
        {"speed x", "getstretch", "attr 100.0 | get stretch 0.01 | console error missing or invalid argument for speed"},
        {"begin 100", "", "attr 100.0"},
        {"begin -5", "", "attr 0.0 | console error argument begin too small (set to 0.000000)"},
        {"begin x", "", "attr 0.0 | console error missing or invalid argument for begin"},
        {"end 2000", "", "attr 2000.0"},
        {"end -1", "", "attr 0.0 | console error argument end too small (set to 0.000000)"},
        {"end", "", "attr 0.0 | console error missing or invalid argument for end"},
        {"set other", "", ""},
        {"set 5", "", "console error missing or invalid argument for set"},
        {"set", "", "console error missing or invalid argument for set"},
        {"reset", "", "marks reset"},
        {"getlatency", "", "out latency 0"},
    });
}

// Values given in the box also switch their processing on.
TEST_F(MaxQvxAttributes, BoxAttributesSwitchTheirProcessingOn)
{
    // A box text, the queries sent after creation and the expected creation effects followed by
    // each query's answer.
    struct Case {
        const char* box;
        std::vector<std::string> queries;
        const char* expected;
    };
    // Attribute order in the box text matters: "@enable-transpose 0 @transpose 200" ends with
    // transposition on, while "@transpose 200 @enable-transpose 0" ends with it off. An unknown
    // attribute is logged and the box is still made.
    const Case cases[] = {
        {"quavix.play~ snd", {"gettranspose"}, "flags 0x2 | marks transpose | remake | get transpose 0.0"},
        {"quavix.play~ snd 1 @transpose 300", {"gettranspose"}, "flags 0x2 | marks transpose | remake | get transpose 300.0"},
        {"quavix.play~ snd 1 @enable-transpose 0 @transpose 200", {"gettranspose"}, "flags 0x2 | marks transpose | remake | get transpose 200.0"},
        {"quavix.play~ snd 1 @transpose 200 @enable-transpose 0", {"gettranspose"}, "marks transpose | remake | get transpose off"},
        {"quavix.play~ snd 1 @envtrans 100", {"getenvtrans", "getenvpres"}, "flags 0x82 | marks transpose | remake | get envtrans 100.0 | get envpres on"},
        {"quavix.play~ snd 1 @envscale 0.5", {"getenvscale"}, "flags 0x602 | marks transpose envscale | remake | get envscale 0.5 0.5"},
        {"quavix.play~ snd 1 @envscale off", {"getenvscale"}, "flags 0x2 | marks transpose envscale | remake | get envscale off"},
        {"quavix.play~ snd 1 @envwarp 1000 1200", {"getenvscale"}, "flags 0x602 | marks transpose envscale warp | remake | get envscale 1.0 1.0"},
        {"quavix.play~ snd 1 @remix 0.9", {"getremix"}, "flags 0x12 | marks transpose remix | remake | get remix 0.9 1.0 1.0 0.0 0.1"},
        {"quavix.play~ snd 1 @remix on", {"getremix"}, "flags 0x12 | marks transpose remix | remake | get remix 1.0 1.0 1.0 0.0 0.1"},
        {"quavix.play~ snd 1 @channels 4", {"getchannels"}, "flags 0x2 | marks transpose | remake | get channels 4"},
        {"quavix.play~ snd 1 @stretch 2", {"getstretch"}, "flags 0x2 | marks transpose stretch | remake | get stretch 2.0"},
        {"quavix.play~ snd 1 @speed 0.5", {"getstretch"}, "flags 0x2 | marks transpose stretch | remake | get stretch 2.0"},
        {"quavix.play~ snd 1 @windowsize 10 @lpcorder 2000", {"getwindowsize", "getlpcorder"}, "console error argument window size too small (set to 64.000000); error argument lpcorder too big (set to 1024.000000) | flags 0x2 | marks transpose | remake | get windowsize 64 | get lpcorder 1024"},
        {"quavix.play~ snd 1 @nothing 3", {}, "console error no attribute named \"nothing\" | flags 0x2 | marks transpose | remake"},
    };
    // Each case builds and frees its own box through made, so no case sees another's state.
    for (const Case& c : cases)
        EXPECT_EQ(made(c.box, c.queries), c.expected) << c.box;
}

// Type 3 registers "speed" as its visible time attribute; types 1, 2 and 4
// have no time attribute and ignore the stretch.
TEST_F(MaxQvxAttributes, StretchAndSpeedBelongToTypesZeroAndThree)
{
    // A type 3 box: "speed 2" stores 2 in speed and answers stretch 0.5 = 1/2, and "stretch 8"
    // gives speed 1/8 = 0.125.
    Box& player = typed(3);
    check(player, {
        {"speed 2", "getstretch", "attr 2.0 | get stretch 0.5 | marks stretch | rt stretch=0.5 speed=2"},
        {"stretch 8", "getstretch", "attr 8.0 | get stretch 8.0 | marks stretch | rt stretch=8 speed=0.125"},
    });
    // A type 2 box registers no speed message, so it is refused with a console error and nothing
    // else changes.
    Box& ring = typed(2);
    check(ring, {
        {"speed 2", "", "console error doesn't understand \"speed\""},
    });
}

// A type 5 box. Setting transients on gives only flags 0x2, unlike the play box's 0x6.
TEST_F(MaxQvxAttributes, CrossSynthesisAttributesSetAndAnswer)
{
    Box& box = typed(5);
    // Balance b sets the scaling to 1-b, 1-b, b, b: "balance 0.25" gives 0.75 0.75 0.25 0.25. A
    // second value sets the second and fourth slots apart ("balance 0.25 0.5" gives 0.75 0.5 0.25
    // 0.5), and no value gives 1 1 0 0. "cross" and "params" have no attribute, so their rows show
    // no attr part.
    check(box, {
        {"transients 1", "gettransients", "attr 1 | get transients on | flags 0x2 | remake"},
        {"transients maybe", "gettransients", "attr 1 | get transients on | console error missing or invalid argument for transients"},
        {"scaling 0.1 0.2 0.3 0.4", "getscaling", "attr 0.1 0.2 0.3 0.4 | get scaling 0.1 0.2 0.3 0.4 | marks cross | rt scaling0=0.1 scaling1=0.2 scaling2=0.3 scaling3=0.4"},
        {"scaling 0.5", "getscaling", "attr 0.5 0.2 0.3 0.4 | get scaling 0.5 0.2 0.3 0.4 | marks cross | rt scaling0=0.5"},
        {"scaling x", "getscaling", "attr 0.5 0.2 0.3 0.4 | get scaling 0.5 0.2 0.3 0.4 | marks cross"},
        {"balance 0.25", "getscaling", "attr 0.75 0.75 0.25 0.25 | get scaling 0.75 0.75 0.25 0.25 | marks cross | rt scaling0=0.75 scaling1=0.75 scaling2=0.25 scaling3=0.25"},
        {"balance 0.25 0.5", "getscaling", "attr 0.75 0.5 0.25 0.5 | get scaling 0.75 0.5 0.25 0.5 | marks cross | rt scaling1=0.5 scaling3=0.5"},
        {"balance", "getscaling", "attr 1.0 1.0 0.0 0.0 | get scaling 1.0 1.0 0.0 0.0 | marks cross | rt scaling0=1 scaling1=1 scaling2=0 scaling3=0"},
        {"qfactor 3", "getqfactor", "attr 3.0 | get qfactor 3.0 | marks cross | rt qfactor=3"},
        {"qfactor x", "getqfactor", "attr 3.0 | get qfactor 3.0 | console error missing or invalid argument for qfactor"},
        {"qexp", "getqexp", "attr 0.5 | get qexp 0.5 | console error missing or invalid argument for qexp"},
        {"qexp 0.25", "getqexp", "attr 0.25 | get qexp 0.25 | marks cross | rt qexp=0.25"},
        {"phasesync 0.8", "getphasesync", "attr 0.8 | get phasesync 0.8 | flags 0x3 | marks cross | remake"},
        {"phasesync 0.8", "getphasesync", "attr 0.8 | get phasesync 0.8 | marks cross"},
        {"phasesync off", "getphasesync", "attr off | get phasesync off | flags 0x2 | marks cross | remake"},
        {"phasesync on", "getphasesync", "attr 0.8 | get phasesync 0.8 | flags 0x3 | marks cross | remake"},
        {"phasesync sideways", "getphasesync", "attr 0.8 | get phasesync 0.8"},
        {"phasesync", "getphasesync", "attr 0.8 | get phasesync 0.8 | console error missing argument for phasesync"},
        {"cross 0.25", "getscaling", "get scaling 0.25 0.25 0.75 0.75 | marks cross | rt scaling0=0.25 scaling1=0.25 scaling2=0.75 scaling3=0.75"},
        {"cross 2 0.4 7", "getqfactor", "get qfactor 7.0 | marks cross | rt qfactor=7 scaling0=1 scaling1=0.4 scaling2=0 scaling3=0.6"},
        {"cross 1 2 3 4 5 6", "getqexp", "get qexp 6.0 | marks cross | rt qfactor=5 qexp=6 scaling1=2 scaling2=3 scaling3=4"},
        {"cross x", "getscaling", "get scaling 1.0 2.0 3.0 4.0"},
        {"params 0.5", "getscaling", "get scaling 0.5 0.5 0.5 0.5 | console post WARNING: the message 'params' has been deprecated (please use 'cross' instead) | marks cross | rt scaling0=0.5 scaling1=0.5 scaling2=0.5 scaling3=0.5"},
        {"windowsize 512", "getwindowsize", "attr 512 | get windowsize 512 | remake"},
    });
}

// A type 6 box, where source, filter, envmode, maxfreq and lpcorder carry one value per signal.
TEST_F(MaxQvxAttributes, SourceFilterAttributesSetAndAnswer)
{
    Box& box = typed(6);
    // Morph m is expected to give source 1-m and filter m, clamped to 0..1: "morph 0.3 1.5" gives
    // source 0.7 and 0.0 with filterScaling1 at 1, and "morph -1" gives source 1 and filter 0. A
    // single maxfreq or lpcorder value fills both slots.
    check(box, {
        {"source 2", "getsource", "attr 2.0 | get source 2.0 2.0 | marks envscale | rt envscale0=2 envscale1=2"},
        {"source 0.5 0.25", "getsource", "attr 0.5 | get source 0.5 0.25 | marks envscale | rt envscale0=0.5 envscale1=0.25"},
        {"source x", "getsource", "attr 0.5 | get source 0.5 0.25 | marks envscale"},
        {"filter 0.3", "getfilter", "attr 0.3 | get filter 0.3 0.3 | marks filter | rt filterScaling0=0.3 filterScaling1=0.3"},
        {"filter 0.3 0.6", "getfilter", "attr 0.3 | get filter 0.3 0.6 | marks filter | rt filterScaling1=0.6"},
        {"morph 0.3 1.5", "getsource", "get source 0.7 0.0 | marks envscale filter | rt envscale0=0.7 envscale1=0 filterScaling1=1"},
        {"morph -1", "getfilter", "get filter 0.0 0.0 | marks envscale filter | rt envscale0=1 filterScaling0=0 envscale1=1 filterScaling1=0"},
        {"envmode lpc", "getenvmode", "attr lpc lpc | get envmode lpc lpc | marks envscale | remake"},
        {"envmode trueenv lpc", "getenvmode", "attr trueenv lpc | get envmode trueenv lpc | marks envscale | remake"},
        {"envmode trueenv lpc", "getenvmode", "attr trueenv lpc | get envmode trueenv lpc"},
        {"envmode lpc cepstrum", "getenvmode", "attr trueenv lpc | get envmode trueenv lpc | console error invalid argument for envmode"},
        {"maxfreq 800 900", "getmaxfreq", "attr 800.0 900.0 | get maxfreq 800.0 900.0 | rt maxfreq=800 filterMaxfreq=900"},
        {"maxfreq 700", "getmaxfreq", "attr 700.0 700.0 | get maxfreq 700.0 700.0 | rt maxfreq=700 filterMaxfreq=700"},
        {"lpcorder 20", "getlpcorder", "attr 20 20 | get lpcorder 20 20 | rt lpcorder=20 filterLpcorder=20"},
        {"lpcorder 30 2000", "getlpcorder", "attr 30 1024 | get lpcorder 30 1024 | console error argument lpcorder too big (set to 1024.000000) | rt lpcorder=30 filterLpcorder=1024"},
    });
}

TEST_F(MaxQvxAttributes, EachAttributeShowsTheInspectorItsHints)
{
    // A box type (0 for the plain play box) and its expected inspector lines in registration
    // order.
    struct Case {
        long type;
        std::vector<std::string> expected;
    };
    // Types 0 and 3 differ only in the time attributes: type 0 shows stretch at order 1000 and
    // hides speed, begin and end, while type 3 hides stretch, shows speed and has no begin or end.
    const Case cases[] = {
        {0, {
            "channels invisible=1",
            "windowsize label=\"Window Size\" order=2",
            "fftover label=\"Frequency Oversampling\" order=3",
            "oversamp label=\"Oversampling Factor\" order=4",
            "transients label=\"Enable Transient Preservation\" style=onoff order=100",
            "shapeinv label=\"Enable Wave Form Preservation\" style=onoff order=101",
            "stereopres label=\"Enable Stereo Preservation\" style=onoff order=102",
            "enable-transpose label=\"Enable Transposition\" style=onoff order=200 paint=1",
            "transpose label=Transposition order=201 paint=1",
            "transmode label=\"Transposition Mode\" style=enum enumvals=time auto freq order=202",
            "mintrans label=\"Minimum Transposition\" order=203",
            "maxtrans label=\"Maximum Transposition\" order=204",
            "envpres label=\"Enable Envelope Preservation\" style=onoff order=300",
            "enable-envtrans label=\"Enable Envelope Transposition\" style=onoff order=301 paint=1",
            "envtrans label=\"Envelope Transposition\" order=302",
            "enable-envscale order=303 paint=1",
            "envscale label=\"Envelope Scaling Factor\" order=304",
            "envwarp label=\"Envelope Warping BPF\" order=305",
            "envmode label=\"Spectral Envelope Mode\" style=enum enumvals=trueenv lpc order=306",
            "maxfreq label=\"True Envelope Maximum Frequency\" order=307",
            "lpcorder label=\"LPC Order\" order=308",
            "enable-remix label=\"Enable Remixing\" style=onoff order=400 paint=1",
            "remix label=\"Remixing Parameters\" order=401",
            "sinmode label=\"Sinusoids Remix Mode\" style=enum enumvals=vocoder additive order=402",
            "stretch label=\"Time-Streching Factor\" order=1000",
            "speed label=\"Speed Factor\" invisible=1",
            "begin label=\"Play/Loop Start Point\" invisible=1",
            "end label=\"Play/Loop End Point\" invisible=1",
        }},
        {3, {
            "channels invisible=1",
            "windowsize label=\"Window Size\" order=2",
            "fftover label=\"Frequency Oversampling\" order=3",
            "oversamp label=\"Oversampling Factor\" order=4",
            "transients label=\"Enable Transient Preservation\" style=onoff order=100",
            "shapeinv label=\"Enable Wave Form Preservation\" style=onoff order=101",
            "stereopres label=\"Enable Stereo Preservation\" style=onoff order=102",
            "enable-transpose label=\"Enable Transposition\" style=onoff order=200 paint=1",
            "transpose label=Transposition order=201 paint=1",
            "transmode label=\"Transposition Mode\" style=enum enumvals=time auto freq order=202",
            "mintrans label=\"Minimum Transposition\" order=203",
            "maxtrans label=\"Maximum Transposition\" order=204",
            "envpres label=\"Enable Envelope Preservation\" style=onoff order=300",
            "enable-envtrans label=\"Enable Envelope Transposition\" style=onoff order=301 paint=1",
            "envtrans label=\"Envelope Transposition\" order=302",
            "enable-envscale order=303 paint=1",
            "envscale label=\"Envelope Scaling Factor\" order=304",
            "envwarp label=\"Envelope Warping BPF\" order=305",
            "envmode label=\"Spectral Envelope Mode\" style=enum enumvals=trueenv lpc order=306",
            "maxfreq label=\"True Envelope Maximum Frequency\" order=307",
            "lpcorder label=\"LPC Order\" order=308",
            "enable-remix label=\"Enable Remixing\" style=onoff order=400 paint=1",
            "remix label=\"Remixing Parameters\" order=401",
            "sinmode label=\"Sinusoids Remix Mode\" style=enum enumvals=vocoder additive order=402",
            "stretch label=\"Time-Streching Factor\" invisible=1",
            "speed label=\"Speed Factor\" order=1000",
        }},
        {5, {
            "channels invisible=1",
            "windowsize label=\"Window Size\" order=2",
            "fftover label=\"Frequency Oversampling\" order=3",
            "oversamp label=\"Oversampling Factor\" order=4",
            "transients label=\"Transient Preservation\" style=onoff order=100",
            "scaling label=\"Amplitude/Frequency Scaling\" order=101",
            "balance invisible=1",
            "qfactor label=Q-Factor order=102",
            "qexp label=Q-Exponent order=103",
            "phasesync label=\"Phase Syncronisation Threshold\" order=104",
        }},
        {6, {
            "channels invisible=1",
            "windowsize label=\"Window Size\" order=2",
            "fftover label=\"Frequency Oversampling\" order=3",
            "oversamp label=\"Oversampling Factor\" order=4",
            "source label=\"Source Scaling\" order=100",
            "filter label=\"Filter Scaling\" order=101",
            "envmode label=\"Spectral Envelope Estimation Mode\" order=102",
            "maxfreq order=103",
            "lpcorder order=104",
        }},
    };
    // Every type's box is made in one fixture and checked in turn.
    for (const Case& c : cases) {
        // Type 0 has no typed helper here; it is the plain play box made from its box text.
        Box& box = c.type == 0 ? create("quavix.play~ snd") : typed(c.type);
        EXPECT_EQ(hints(box), c.expected) << c.type;
    }
}

} // namespace

} // namespace maxqvxtest

