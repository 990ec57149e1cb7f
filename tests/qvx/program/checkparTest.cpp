/*
 * Runs command lines through LeccmdRun, which parses them and then runs the parameter check, and
 * compares the outcome with "ok" or with the refusal text of a message key. runChecked walks a
 * table of cases. An optional callback then inspects the Globals the check completed, such as
 * channel types, chosen outputs, selected channel, analysis kinds and mix weights.
 */
#include "program/checkpar.h"

#include <gtest/gtest.h>

#include "LeccmdRun.h"

namespace {

using namespace qvx_test;

// expected is compared exactly when it is "ok". Any other text is checked as a parameter refusal
// through expectFailure.
struct Checked {
    std::vector<char const*> args;
    std::string expected;  // "ok" or a text of the refusal
    std::function<void(Globals&)> check;
};

void runChecked(std::vector<Checked> const& cases)
{
    for (Checked const& c : cases) {
        LeccmdRun run(c.args);
        std::string const outcome = run.checkOutcome();
        SCOPED_TRACE(testing::PrintToString(c.args));
        if (c.expected == "ok")
            EXPECT_EQ(outcome, "ok");
        else
            expectFailure(outcome, "parameter", c.expected);
        // The callback runs whatever the outcome, so it can also inspect the Globals a refusal
        // left behind, as the last case of CompletesAndWarns does.
        if (c.check)
            c.check(*run);
    }
}

TEST(checkpar, RefusesWhatCannotRun)
{
    // Each refusal text starts with the place "checkpar::" and a line break, followed by the
    // catalogue text.
    std::string const place = "checkpar::\n";
    runChecked({
        {{"-inplace", "-Imem"}, "ok", {}},
        {{"-inplace", "-Imem", "out.wav"}, place + keyText("leccmd:inplaceandoutputfile"), {}},
        {{"-Imem", "-Sin.wav"}, place + keyText("leccmd:callbackiowfile"), {}},
        {{"-Idep", "x", "-Imem"}, "ok", {}},
        {{"-Ibogus", "x", "out"}, place + keyText("leccmd:badshifttype1"), {}},
        {{"-Z", "-Imem"}, place + keyText("leccmd:synthfromsnd1"), {}},
        {{"-Z", "-A", "-Imem", "-imem"}, place + keyText("leccmd:synthfromsnd2"), {}},
        {{"-A", "-memana", "-Imem"}, place + keyText("leccmd:analysiswithdataU"), {}},
        {{"-A", "-D0", "-Z", "-Imem"}, place + keyText("leccmd:baddilate"), {}},
        {{"-A", "-Gadd", "-Imem"}, place + keyText("leccmd:cannotmix"), {}},
        {{"-A", "-Imem", "-imem"}, place + keyText("leccmd:mixsndandanalysis"), {}},
        {{"-D2", "-Imem"}, place + keyText("leccmd:nodilationwithanalysisdata"), {}},
        {{"-A", "-transnc", "100", "-Imem"}, place + keyText("leccmd:analysedatafromaudio"), {}},
        {{"-A", "-D2", "-Imem"}, place + keyText("leccmd:dilimpossible"), {}},
        {{"-Apic", "-Z", "-Imem"}, place + keyText("leccmd:sndoutputdatarequest"), {}},
    });
}

TEST(checkpar, ShiftAgainstScaledWindow)
{
    // With a 256-sample shift and a 1024-sample window, -D4 is refused and -D3.9 accepted. Without
    // the explicit shift, -D4 passes. A 512 shift with -trans 1200 is refused, and -I10ms with
    // -M0.04s gets the plural text.
    std::string const refused = "checkpar::\n" + keyText("leccmd:shift>windowsize");
    runChecked({
        {{"-A", "-Z", "-Imem", "256", "-M1024", "-D4"}, refused, {}},
        {{"-A", "-Z", "-Imem", "256", "-M1024", "-D3.9"}, "ok", {}},
        {{"-A", "-Z", "-Imem", "-M1024", "-D4"}, "ok", {}},
        {{"-A", "-Z", "-Imem", "512", "-M1024", "-trans", "1200"}, refused, {}},
        {{"-A", "-Z", "-I10ms", "-M0.04s", "-D4", "-Imem"}, "checkpar::\n" + keyText("leccmd:shifts>windowsizes"), {}},
    });
}

TEST(checkpar, CompletesAndWarns)
{
    // "-S -" with analysis and synthesis must leave the first input as a memory channel.
    runChecked({
        {{"-S", "-", "-A", "-Z"}, "ok", [](Globals& g) { EXPECT_EQ(g.canal[0].type, "mem"); }},
        {{"-A", "-Imem"},
         "ok",
         [](Globals& g) {
             EXPECT_TRUE(g.analyseur[0].outputChosen);
             EXPECT_TRUE(g.canal[0].channelChosen);
             EXPECT_EQ(g.canal[0].channelIndex, 0);
         }},
        {{"-A", "-Ck2", "-Imem"},
         "ok",
         [](Globals& g) {
             // "-Ck2" selects channel index 1, one below the number typed, and the first output's
             // channelIndexKeep stays -1.
             EXPECT_TRUE(g.channelSelected);
             EXPECT_EQ(g.selectedChannel, 1);
             EXPECT_EQ(g.outputParams[0].channelIndexKeep, -1);
         }},
        {{"-A", "-a", "-Z", "-Imem", "-imem", "-alpc", "-X0.5", "-x0.5", "-y0.25"},
         "ok",
         [](Globals& g) {
             // -alpc makes the second analysis lpc. mixParam[0] takes the 0.5 of -X, while
             // mixParam[1] and mixParam[3] end at 0.
             EXPECT_EQ(g.analyseur[1].kind, "lpc");
             EXPECT_EQ(g.parametres.mixParam[1], 0.0f);
             EXPECT_EQ(g.parametres.mixParam[3], 0.0f);
             EXPECT_EQ(g.parametres.mixParam[0], 0.5f);
         }},
        {{"-A", "-a", "-Z", "-Imem", "-imem", "-atenv"}, "ok", [](Globals& g) { EXPECT_EQ(g.analyseur[1].kind, "tenv"); }},
        {{"-Areasfft", "-afreeze", "10", "-Z", "-Imem", "-imem", "-Gmul"},
         "ok",
         [](Globals& g) {
             // -Areasfft keeps fft on the first track, and the second track becomes lpc under
             // -Gmul with -afreeze.
             EXPECT_EQ(g.analyseur[0].kind, "fft");
             EXPECT_EQ(g.analyseur[1].kind, "lpc");
         }},
        // An lpc analysis is resynthesised as fft, but its data output still refuses synthesis.
        {{"-Alpc", "-Z", "-Imem"},
         "checkpar::\n" + keyText("leccmd:sndoutputdatarequest"),
         [](Globals& g) { EXPECT_EQ(g.analyseur[0].kind, "fft"); }},
    });
}

} // namespace
