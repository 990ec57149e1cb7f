/*
 * Turns path text into absolute Windows form using string work only. Parse trims the text, turns
 * slashes into backslashes, drops dot pieces and merges runs of backslashes. It then sends
 * relative text through Child against the working folder, puts home in place of a leading ~, and
 * puts the working folder's drive before a rooted path. Child walks leading . and .. pieces up the
 * folder text and hands the joined result back to Parse, so every path ends in one shape, with no
 * trailing backslash.
 */
#include "files/WindowsPath.h"

#include <cctype>
#include <string>
#include <vector>

namespace kvx {

namespace {

constexpr char backslash = '\\';

std::string trimmed(std::string const& text)
{
    // Each char is widened through unsigned char, so bytes above 127 are valid arguments to
    // std::isspace.
    auto const isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool isRootPiece(std::string const& piece)
{
    // A first piece that stands for a top: empty when the text began with a backslash, or a drive
    // such as "C:".
    return piece.empty() || (piece.size() == 2 && piece[1] == ':');
}

// "." pieces go, and each ".." goes with the piece before it; a ".." right
// after a drive or the root goes alone, since nothing is above them.
std::string withoutDotPieces(std::string const& text)
{
    std::vector<std::string> pieces;
    // Splitting a text that ends in a backslash gives an empty last piece, so the trailing
    // backslash survives the rejoin.
    for (size_t start = 0;;) {
        size_t const at = text.find(backslash, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    bool removed = false;
    for (size_t i = 1; i < pieces.size();) {
        if (pieces[i] == ".." && i == 1 && isRootPiece(pieces[0])) {
            pieces.erase(pieces.begin() + 1);
            removed = true;
        } else if (pieces[i] == ".." && pieces[i - 1] != "..") {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i - 1), pieces.begin() + static_cast<std::ptrdiff_t>(i + 1));
            // Stepping back one lets a pair newly brought together by the erase be checked, but
            // never below 1, since piece 0 has no piece before it.
            i = i > 1 ? i - 1 : 1;
            removed = true;
        } else if (pieces[i] == ".") {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    if (!removed)
        return text;
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            joined += backslash;
        joined += pieces[i];
    }
    return joined;
}

// Runs of backslashes become one, except the pair that opens a network path.
std::string withSingleBackslashes(std::string const& text)
{
    // Exactly two leading backslashes mark a network path and are both kept; three or more leading
    // backslashes collapse like any other run.
    bool const network = text.size() >= 2 && text[0] == backslash && text[1] == backslash &&
                         (text.size() == 2 || text[2] != backslash);
    size_t const kept = network ? 2 : 0;
    std::string result = text.substr(0, kept);
    // A backslash is added only when the result does not already end in one.
    for (size_t i = kept; i < text.size(); ++i)
        if (text[i] != backslash || result.empty() || result.back() != backslash)
            result += text[i];
    return result;
}

bool beginsWithTwoBackslashes(std::string const& text)
{
    return text.size() >= 2 && text[0] == backslash && text[1] == backslash;
}

} // namespace

bool WindowsPath::IsAbsolute(String const& text)
{
    // Any text whose second character is a colon counts, so "C:" alone and "C:rel" are absolute
    // too.
    return text.IsNotEmpty() && (text[0] == backslash || (text.Length() > 1 && text[1] == ':'));
}

String WindowsPath::Parse(String const& original, Places const& places)
{
    if (original.IsEmpty())
        return String();
    std::string text = trimmed(original.ToStdString());
    for (char& c : text)
        if (c == '/')
            c = backslash;
    // Dot pieces are looked for only when some dot is followed by a backslash, as in "a\.\b".
    if (text.find(".\\") != std::string::npos)
        text = withoutDotPieces(text);
    text = withSingleBackslashes(text);

    if (text.empty() || text[0] != backslash) {
        if (text == "~") {
            text = places.home().ToStdString();
        } else if (text.size() > 1 && text[0] == '~' && text[1] == backslash) {
            text = places.home().ToStdString() + text.substr(1);
        } else if (text.empty() || (text[0] != '~' && text.find(':') == std::string::npos)) {
            return Child(places.workingDirectory(), String(text), places);
        }
    } else if (text.size() > 1 && !beginsWithTwoBackslashes(text)) {
        // A path from the root of the working folder's drive. A lone backslash
        // is kept as it is.
        std::string const working = places.workingDirectory().ToStdString();
        // For example, working folder "C:\work" and text "\data" give "C:\data".
        text = working.substr(0, working.size() < 2 ? working.size() : 2) + text;
    }
    // This also shortens "C:\" to "C:".
    while (text.size() > 1 && text.back() == backslash)
        text.pop_back();
    return String(text);
}

String WindowsPath::Child(String const& folder, String const& name, Places const& places)
{
    // An absolute name ignores the folder.
    if (IsAbsolute(name))
        return Parse(name, places);
    // Slashes become backslashes first, so the dot walk below has only one separator to look for.
    if (name.Contains('/'))
        return Child(folder, name.Replacing('/', backslash), places);

    std::string path = folder.ToStdString();
    std::string const& rest = name.ToStdString();
    size_t i = 0;
    auto const endsPiece = [&rest](size_t at) { return at == rest.size() || rest[at] == backslash; };
    auto const skipBackslashes = [&rest, &i] {
        while (i < rest.size() && rest[i] == backslash)
            ++i;
    };
    // For example, folder "C:\a\b" and name "..\c": the .. cuts at the last backslash to give
    // "C:\a", the backslash after it is skipped, and "C:\a\c" is parsed. A piece such as "..x" or
    // ".hidden" stops the walk and stays in the name.
    while (i < rest.size() && rest[i] == '.') {
        if (rest.compare(i, 2, "..") == 0 && endsPiece(i + 2)) {
            size_t const last = path.rfind(backslash);
            // A folder with no backslash left is kept whole, so .. climbs no higher.
            if (last != std::string::npos)
                path.resize(last);
            i += 2;
        } else if (endsPiece(i + 1)) {
            i += 1;
        } else {
            break;
        }
        skipBackslashes();
    }
    // Parse afterwards merges any doubled backslashes and drops a trailing one.
    if (path.empty() || path.back() != backslash)
        path += backslash;
    return Parse(String(path + rest.substr(i)), places);
}

} // namespace kvx
