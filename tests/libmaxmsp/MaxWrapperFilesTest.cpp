/*
 * Checks how the binding finds files. The tests cover which resolution rule a name meets first,
 * names too long for the host, the lines posted for audio file arguments, the types and answers of
 * file dialogs, and how bare names are placed in the home folder. For each test the fixture points
 * HOME at a temporary folder, and touch creates real files together with their folders.
 */
#include "BindingFixture.h"

#include "maxmsp/MaxMspFilePathSearcher.h"
#include "maxmsp/MaxWrapperFiles.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

using testing::ElementsAre;
using testing::IsEmpty;

namespace maxmsptest {

namespace {

namespace fs = std::filesystem;

// The search path is `dir`; the user's home folder is a folder of its own.
class MaxWrapperFilesTest : public BindingFixture {
protected:
    // home is declared before homeVariable, so it is built before its path is put into HOME.
    // Reordering the two members would use home before it is constructed.
    MaxWrapperFilesTest() : homeVariable("HOME", home.path().string()) {}

    static std::string touch(fs::path const& file)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        return file.string();
    }

    static std::string find(std::string const& name) { return maxmsp::FindFile(kvx::String(name)).ToStdString(); }

    // An empty list passes a null atom pointer instead of the data of an empty vector.
    std::string audioFileFrom(std::vector<t_atom> atoms)
    {
        return maxmsp::GetAudioFileFrom(box->object(), static_cast<long>(atoms.size()), atoms.empty() ? nullptr : atoms.data())
            .ToStdString();
    }

    static t_atom symbolAtom(char const* s)
    {
        t_atom a{};
        atom_setsym(&a, gensym(s));
        return a;
    }

    testing_support::TempDir home;
    testing_support::ScopedEnv homeVariable;
    maxhost::Box* box = &probe();
};

TEST_F(MaxWrapperFilesTest, NamesResolveByTheFirstRuleThatApplies)
{
    std::string const aif = touch(dir / "song.aif");
    touch(dir / "song.txt");
    std::string const takeWav = touch(dir / "take.2" / "clip.wav");
    std::string const mp3InHome = touch(home / "music" / "song.mp3");
    std::string const absolute = touch(home / "abs.wav");

    // "KEMAR" comes back in lower case, not as a path.
    EXPECT_EQ(find("KEMAR"), "kemar");
    EXPECT_EQ(find("~/nothing/there.wav"), (home / "nothing" / "there.wav").string()) << "cleaned without any check";
    EXPECT_EQ(find("/no/such/file.wav"), "");
    EXPECT_EQ(find(absolute), absolute);
    // song.txt exists too, but it is never picked for a name given without an extension.
    EXPECT_EQ(find("song"), aif) << ".wav is missing, .aif comes next";
    EXPECT_EQ(find("take.2/clip"), takeWav) << "the last '.' lies in a folder name";
    EXPECT_EQ(find("music/song.mp3"), mp3InHome) << "found in the home folder only";
    EXPECT_EQ(find("music/song"), "") << "the extensions are tried in the search path only";
    EXPECT_EQ(maxmsp::FindFile(gensym("none")).ToStdString(), "");

    maxmsp::MaxMspFilePathSearcher searcher;
    EXPECT_EQ(searcher.SearchInPath("song").ToStdString(), aif);
}

TEST_F(MaxWrapperFilesTest, NameLongerThanTheHostCanTakeIsNotFound)
{
    // A name cut to what the host takes would name another file: here the
    // first 511 bytes of the long name are themselves a file's name.
    std::string const folders = std::string(200, 'a') + "/" + std::string(200, 'b') + "/";
    // The two folders take 402 bytes, which leaves 105 'c' bytes before ".wav" to reach 511.
    std::string const shortName = folders + std::string(511 - folders.size() - 4, 'c') + ".wav";
    ASSERT_EQ(shortName.size(), 511u);
    touch(dir / shortName);
    EXPECT_EQ(find(shortName), (dir / shortName).string());
    // Adding ".bak" makes the name longer than 511 bytes, so nothing is found, even though its
    // first 511 bytes name an existing file.
    EXPECT_EQ(find(shortName + ".bak"), "");
}

TEST_F(MaxWrapperFilesTest, AudioFileArgumentsArePostedWhenTheyFindNothing)
{
    t_atom three{};
    atom_setlong(&three, 3);
    EXPECT_EQ(audioFileFrom({three}), "");
    // A non-symbol argument posts an error that shows the atoms. A symbol that names nothing posts
    // "Couldn't locate file" with the name. Both return an empty path.
    EXPECT_THAT(console(), ElementsAre("bindingprobe: error: invalid argument(s) for /open message (should be a symbol) :  3 "));

    EXPECT_EQ(audioFileFrom({symbolAtom("none")}), "");
    EXPECT_THAT(console(), ElementsAre("bindingprobe: error: Couldn't locate file: \"none\" "));

    std::string const song = touch(dir / "song.wav");
    // Only the first atom is used, and later ones are ignored.
    EXPECT_EQ(audioFileFrom({symbolAtom("song"), symbolAtom("ignored")}), song);
    EXPECT_THAT(console(), IsEmpty());
}

TEST_F(MaxWrapperFilesTest, FileOfAnotherUsersHomeIsFoundInOurs)
{
    std::string const here = touch(home / "music" / "a.wav");
    // A path under another user's home is matched under our home, and a warning names both paths.
    EXPECT_EQ(audioFileFrom({symbolAtom("/home/someoneelse/music/a.wav")}), here);
    EXPECT_THAT(console(), ElementsAre("bindingprobe: warning: Couldn't locate file: \"/home/someoneelse/music/a.wav\", but found \""
                                       + here + "\" instead "));
}

TEST_F(MaxWrapperFilesTest, DialogsOfferTheirTypesAndAnswerWhatWasChosen)
{
    std::string const chosen = touch(dir / "picked.wav");
    session->answerDialog(chosen);
    // With no atoms the open dialog is shown, and its queued answer becomes the result.
    EXPECT_EQ(audioFileFrom({}), chosen);
    session->cancelDialog();
    EXPECT_EQ(maxmsp::OpenDialogForAudioFile().ToStdString(), "");
    session->answerDialog(dir / "notes.txt");
    EXPECT_EQ(maxmsp::OpenSaveAsDialogForTxtFile().ToStdString(), (dir / "notes.txt").string()) << "the file need not exist";
    session->cancelDialog();
    EXPECT_EQ(maxmsp::OpenDialogForTxtFile().ToStdString(), "");

    // Four dialogs were shown: the audio open dialog twice, the text save-as dialog suggesting
    // "file.txt", and the text open dialog.
    std::vector<maxhost::DialogRecord> const shown = session->dialogs();
    ASSERT_EQ(shown.size(), 4u);
    std::vector<t_fourcc> const audio = {'WAVE', 'AIFF'};
    std::vector<t_fourcc> const text = {'TEXT'};
    EXPECT_EQ(shown[0].types, audio);
    EXPECT_EQ(shown[2].kind, maxhost::DialogRecord::Kind::SaveAs);
    EXPECT_EQ(shown[2].suggestedName, "file.txt");
    EXPECT_EQ(shown[3].types, text);
}

TEST_F(MaxWrapperFilesTest, BareNamesAreMadeAbsoluteInTheHomeFolder)
{
    EXPECT_EQ(maxmsp::PrependPathIfNeeded("presets/a.txt").ToStdString(), (home / "presets" / "a.txt").string());
    EXPECT_EQ(maxmsp::PrependPathIfNeeded("/tmp/a.txt").ToStdString(), "/tmp/a.txt");
    EXPECT_EQ(maxmsp::PrependPathIfNeeded("~/a.txt").ToStdString(), (home / "a.txt").string());
}

} // namespace

} // namespace maxmsptest
