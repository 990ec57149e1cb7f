/*
 * Saves bundles to files and reads them back, in three forms chosen by the file extension:
 * numbered coll text, one binary OSC packet, or OSC text under a comment header. The text writers
 * build the whole text in memory and write it through BinaryFile::WriteData. First they adjust
 * lines so the readers return the same messages, doubling a trailing '/' and indenting lines that
 * begin with '#'. The readers share readLines, which skips blank lines. Each reader then strips
 * one trailing separator and parses the rest with OscMessage::CreateFromText. CreateFrom reads the
 * first seven bytes to tell binary from text for "osc" and "wfs".
 */
#include "osc/OscBundle.h"

#include "common/Date.h"
#include "common/Exceptions.h"
#include "common/StringFormatting.h"
#include "files/BinaryFile.h"
#include "files/File.h"
#include "files/FileReader.h"
#include "files/TextFileReader.h"
#include "osc/OscHelper.h"
#include "osc/OscOutputStream.h"
#include "utils/SystemClipboard.h"
#include "utils/SystemInfos.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kvx {

namespace {

String ruleLine()
{
    // Two characters and 78 '=' make an 80-column rule.
    return "# " + String(std::string(78, '='));
}

// Every header line starts with "#" in the first column, so the text reader skips all of them.
String textFileHeader(File const& file, unsigned long numMessages)
{
    String const newLine = String::NewLine();
    String header = ruleLine() + newLine;
    header << "# File " << file.GetFullPathName().Quoted('"') << newLine;
    header << "# Exported by " << SystemInfos::GetFullUserName() << newLine;
    header << "# " << SystemInfos::GetLogonName() << "@" << SystemInfos::GetHostName() << " - "
           << SystemInfos::GetOperatingSystemName() << newLine;
    header << "# " << Date::GetCurrentReadableDate() << newLine;
    header << "# Content: " << StringFormatting::IntToNumOscMessages(numMessages) << newLine;
    header << ruleLine() << newLine;
    return header;
}

// Written through a temporary file, so the old file stays until the new one is complete.
void writeText(String const& text, File const& file, Overwrite const& policy)
{
    // Failure becomes an exception, which is why the text and coll savers can always return true.
    if (!BinaryFile::WriteData(text.GetCString(), text.Length(), file, policy))
        throw exceptions::ErrorWritingFile(file, KVX_SOURCE_LOCATION);
}

// The messages as the readers give them back. A pattern read from text loses
// one final '/', so one that still ends with '/' (it was read from "//") is
// written with a second one.
StringArray writtenMessages(OscBundle const& bundle)
{
    StringArray messages = bundle.ToStringArray();
    for (unsigned long i = 0; i < messages.Size(); ++i) {
        std::string const text = messages[i].ToStdString();
        // When there is no space, find gives npos and min clamps it to the whole text. "/a/ 3"
        // becomes "/a// 3", while a lone "/" is left alone by the > 1 test.
        size_t const patternEnd = std::min(text.find(' '), text.size());
        if (patternEnd > 1 && text[patternEnd - 1] == '/')
            messages[i] = String(text.substr(0, patternEnd) + "/" + text.substr(patternEnd));
    }
    return messages;
}

// The messages, one per line. The pattern reader lets any first character
// stand for the leading '/', so a message may begin with "#"; such a line
// goes one space in, or the reader would take it back as a comment.
String messageLines(OscBundle const& bundle, String const& separator)
{
    String const newLine = String::NewLine();
    // Prefixing a newline lets Replace catch a '#' on the first line too; SubString removes it
    // again, so "#x 1" ends as " #x 1".
    String lines = newLine + writtenMessages(bundle).Flattened(separator);
    lines.Replace(newLine + "#", newLine + " #");
    return lines.SubString(newLine.Length());
}

// One trailing ',' or else ';' goes, with the blanks after it: a line typed
// "/gain 2; " means the message "/gain 2", not a last argument "2;".
void removeTrailingSeparator(String& line)
{
    // Whitespace goes before the check, and only one separator is removed: "/a 1;; " becomes "/a
    // 1;".
    while (line.EndsWith(' ') || line.EndsWith('\t') || line.EndsWith('\r'))
        line.RemoveLastCharacter();
    if (line.EndsWith(','))
        line.RemoveLastCharacter();
    else if (line.EndsWith(';'))
        line.RemoveLastCharacter();
}

template <typename LineHandler>
OscBundle readLines(File const& file, LineHandler&& handleLine)
{
    TextFileReader reader;
    // A file that cannot be opened raises UnsupportedFile rather than giving an empty bundle.
    if (!reader.Open(file))
        throw exceptions::UnsupportedFile(file, KVX_SOURCE_LOCATION);
    OscBundle bundle;
    while (!reader.IsExhausted()) {
        String line = reader.GetNextLine(true);
        if (line.ContainsNonWhitespaceCharacters())
            handleLine(bundle, line);
    }
    return bundle;
}

} // namespace

bool OscBundle::SaveAs(File const& file, Overwrite const& policy) const
{
    // The extensions are checked in this order; any other name gets OSC text with the platform
    // newline.
    if (file.HasFileExtension("coll"))
        return SaveAsCollFile(file, policy);
    if (file.HasFileExtension("osc"))
        return SaveAsBinaryFile(file, policy);
    return SaveAsTextFile(file, policy, String::NewLine());
}

bool OscBundle::SaveAsTextFile(File const& file, Overwrite const& policy, String const& endOfLine) const
{
    File target = file;
    // Only the written file gets ".txt"; the header shows the name as given.
    if (!target.HasAnExtension())
        target.AppendExtension(".txt");
    // The separator always ends with a newline, so an endOfLine of ";" puts ";" after every
    // message but the last, which the reader strips again.
    String const separator = endOfLine == String::NewLine() ? endOfLine : endOfLine + String::NewLine();
    writeText(textFileHeader(file, GetNumMessages()) + messageLines(*this, separator), target, policy);
    return true;
}

bool OscBundle::SaveAsCollFile(File const& file, Overwrite const& policy) const
{
    // Coll entries cannot nest, so a flattened copy is written and nested time tags are lost; that
    // copy has no nesting, so this recursion goes one level deep.
    if (HasNestedBundle())
        return Flattened().SaveAsCollFile(file, policy);
    StringArray const entries = writtenMessages(*this);
    String text;
    for (unsigned long i = 0; i < entries.Size(); ++i)
        text << String(i + 1) << ", " << entries[i] << ";" << String::NewLine();
    writeText(text, file, policy);
    return true;
}

bool OscBundle::SaveAsBinaryFile(File const& file, Overwrite const& policy) const
{
    OscOutputStream stream;
    // If the bundle cannot be encoded, nothing is written.
    if (!stream.WriteBundle(*this))
        return false;
    return BinaryFile::WriteData(stream.GetData(), stream.GetDataSize(), file, policy);
}

OscBundle OscBundle::CreateFrom(File const& file)
{
    return OscHelper::CreateFrom(file);
}

OscBundle OscBundle::CreateFromTextFile(File const& file)
{
    return OscHelper::CreateFromTextFile(file);
}

OscBundle OscBundle::CreateFromCollFile(File const& file)
{
    return OscHelper::CreateFromCollFile(file);
}

OscBundle OscBundle::CreateFromBinaryFile(File const& file)
{
    // The whole file is read into memory before decoding.
    MemoryBlock const data = BinaryFile::ReadData(file);
    return OscHelper::CreateFromData(data.GetData(), data.GetSize());
}

void OscBundle::CopyToClipboard(String const& separator) const
{
    SystemClipboard::CopyTextToClipboard(ToString(separator));
}

OscBundle OscHelper::CreateFrom(File const& file)
{
    if (file.HasFileExtension("coll"))
        return CreateFromCollFile(file);
    // The extension alone is not enough: a file must also begin with "#bundle", or it is read as
    // text. Only this reader knows "wfs".
    if ((file.HasFileExtension("osc") || file.HasFileExtension("wfs")) && IsBinaryBundleFile(file))
        return OscBundle::CreateFromBinaryFile(file);
    return CreateFromTextFile(file);
}

bool OscHelper::IsBinaryBundleFile(File const& file)
{
    if (!file.ExistsAsFile())
        return false;
    // Exactly seven bytes are compared, without a terminator. A shorter file fails the size test,
    // and any read exception answers false.
    char start[7] = {};
    try {
        FileReader reader(file);
        return reader.Read(start, sizeof start) == static_cast<int64_t>(sizeof start)
            && std::memcmp(start, "#bundle", sizeof start) == 0;
    } catch (Exception const&) {
        return false;
    }
}

OscBundle OscHelper::CreateFromTextFile(File const& file)
{
    return readLines(file, [](OscBundle& bundle, String& line) {
        // Only a "#" in the very first column makes a comment.
        if (line[0] == '#')
            return;
        removeTrailingSeparator(line);
        // A line that held only "," or ";" is empty after stripping and is skipped.
        if (line.ContainsNonWhitespaceCharacters())
            bundle.Add(OscMessage::CreateFromText(line));
    });
}

OscBundle OscHelper::CreateFromCollFile(File const& file)
{
    return readLines(file, [](OscBundle& bundle, String& line) {
        removeTrailingSeparator(line);
        // Whatever comes before the first comma, the entry number, is dropped; a line without a
        // comma is ignored. "3, /a 1;" passes " /a 1" on.
        int64_t const comma = line.IndexOfFirstOccurence(',', Case::sensitive);
        if (comma < 0)
            return;
        String const message = line.SubString(static_cast<unsigned long>(comma) + 1);
        if (message.ContainsNonWhitespaceCharacters())
            bundle.Add(OscMessage::CreateFromText(message));
    });
}

} // namespace kvx
