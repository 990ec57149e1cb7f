/*
 * Builds one table of (key, text) pairs from the per-language files of a fixed list of areas. It
 * publishes the table through an atomic pointer, so lookups scan it without locking once loading
 * is done. load runs once per catalogue, behind a flag checked before and after taking its mutex,
 * and tries each area file in two folders chosen from QVXADMIN and the executable's folder.
 * parseFile reads each file with a small state machine, and lookup returns the first match or else
 * the key itself.
 */
#include "grelm/MessageCatalogue.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "grelm/LangMessages.h"
#include "grelm/MessageKeys.h"

#ifndef QVX_CATALOGUE_FALLBACK
#define QVX_CATALOGUE_FALLBACK "/usr/local/share/qvx"
#endif

char const* const qvxadmin_env[2] = {"QVXADMIN", "QVXPARAMS"};

namespace qvx_internal {

// The order is the load order; since lookup returns the first match, a key in an earlier area
// hides the same key in a later one.
char const* const messageAreaNames[MessageCatalogue::kAreaCount] = {
    "Aiff",    "Ampli", "Analyse", "Connexion", "Filter", "General", "Horloge", "Icanal",
    "Lib-sf",  "Message", "Mixer", "Module",    "Ocanal", "Patch",   "Resample", "Sf",
    "QVX",     "Synthese", "Util", "Voix",      "Window", "Leccmd1", "Leccmd2", "Leccmd3",
};

namespace {

// Closes the file on every exit from load, including the throw that MessageDie raises from inside
// parseFile.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isDirectory(std::string const& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path longer than kMaxPath is treated like a missing file, so the next candidate folder is
// tried.
FilePtr openIfShort(std::string const& path)
{
    if (path.size() > MessageCatalogue::kMaxPath)
        return nullptr;
    return FilePtr(std::fopen(path.c_str(), "r"));
}

// Characters past the limit are dropped but still consumed, so parsing stays in step with the
// file.
void appendLimited(std::string& s, char c, std::size_t limit)
{
    if (s.size() < limit)
        s += c;
}

} // namespace

MessageCatalogue::MessageCatalogue(std::string fallbackFolder) : fallback(std::move(fallbackFolder)) {}

MessageCatalogue::~MessageCatalogue() { delete published.load(); }

std::string MessageCatalogue::defaultFallbackFolder() { return QVX_CATALOGUE_FALLBACK; }

std::string MessageCatalogue::relativeFileName(char const* language, char const* area)
{
    // For language "fr" and area "Mixer" this gives "/fr.messages/qvx2.99/qvxMixer.fr.msg"; the
    // leading "/" lets it follow a folder name directly.
    return std::string("/") + language + ".messages/qvx2.99/qvx" + area + "." + language + ".msg";
}

void MessageCatalogue::parseFile(std::FILE* file, char const* relativeName, Table& table)
{
    // An entry is a name, whitespace, '=', optional whitespace, then a text closed by '~'. The
    // name ends only at whitespace, so "a=b~" is read as part of a name. \t and \n are escapes,
    // and any other escaped character stands for itself. An entry cut off by end of file is
    // dropped.
    enum { Between, InName, InText, AtEnd } state = Between;
    std::string name;
    std::string text;
    while (state != AtEnd) {
        int c = std::getc(file);
        switch (state) {
        case Between:
            if (c == EOF) {
                state = AtEnd;
            } else if (!isWhite(c)) {
                name.assign(1, static_cast<char>(c));
                state = InName;
            }
            break;
        case InName:
            if (c == EOF) {
                state = AtEnd;
            } else if (!isWhite(c)) {
                appendLimited(name, static_cast<char>(c), kMaxName);
            } else {
                do
                    c = std::getc(file);
                while (c != EOF && isWhite(c));
                if (c == EOF)
                    MessageDie("ERROR: prematurely found end of file when loading in the message file.\n");
                if (c != '=')
                    MessageDie("Expected '%c' delimeter after variable name \"%s\" when loading the message file <%s>.\n",
                               '=', name.c_str(), relativeName);
                do
                    c = std::getc(file);
                while (c != EOF && isWhite(c));
                if (c == EOF)
                    MessageDie("ERROR: prematurely found end of file when loading in the message file.\n");
                // Pushed back so that the first text character goes through InText, where it may
                // be '~' or an escape.
                std::ungetc(c, file);
                text.clear();
                state = InText;
            }
            break;
        case InText:
            if (c == EOF) {
                state = AtEnd;
            } else if (c == '~') {
                if (!textFitsKey(name.c_str(), text.c_str())) {
                    ComplexWarning("message catalogue: the text of \"%s\" in <%s> does not fit the arguments of its "
                                   "key; the key is used instead\n",
                                   name.c_str(), relativeName);
                    text = name;
                }
                table.emplace_back(std::move(name), std::move(text));
                name.clear();
                text.clear();
                state = Between;
            } else if (c == '\\') {
                int const next = std::getc(file);
                if (next == EOF) {
                    state = AtEnd;
                } else {
                    appendLimited(text, next == 't' ? '\t' : next == 'n' ? '\n' : static_cast<char>(next), kMaxText);
                }
            } else {
                appendLimited(text, static_cast<char>(c), kMaxText);
            }
            break;
        case AtEnd:
            break;
        }
    }
}

void MessageCatalogue::load(std::string& baseFolder, char const* language)
{
    if (initialized.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(loadMutex);
    if (initialized.load(std::memory_order_acquire))
        return;

    // Changes the caller's string as well.
    if (!baseFolder.empty() && baseFolder.back() != '/')
        baseFolder += '/';

    char const* admin = std::getenv(::qvxadmin_env[0]);
    std::string adminFolder = admin ? admin : "-";
    bool const haveAdmin = adminFolder != "-" && adminFolder.size() <= kMaxPath;

    // Example: base "/opt/q/bin/" gives "/opt/q/bin/../share/qvx", or ../../share/qvx when the
    // first has no folder for the language.
    std::string shareFolder = baseFolder + "../share/qvx";
    if (!isDirectory(shareFolder + "/" + language + ".messages"))
        shareFolder = baseFolder + "../../share/qvx";

    auto fresh = std::make_unique<Table>();
    fresh->reserve(100);
    bool announced = false;
    for (char const* area : messageAreaNames) {
        std::string const rel = relativeFileName(language, area);
        std::string const sharePath = shareFolder + rel;
        std::string const otherPath = (haveAdmin ? adminFolder : fallback) + rel;
        // With a usable QVXADMIN its folder is tried first and the share folder second; without
        // one, the share folder comes first and the fallback folder second.
        FilePtr file = haveAdmin ? openIfShort(otherPath) : openIfShort(sharePath);
        if (!file)
            file = haveAdmin ? openIfShort(sharePath) : openIfShort(otherPath);
        if (!file) {
            if (!announced) {
                ComplexWarning("cannot open language file \"%s\" or \"%s\" for messages!!\n", sharePath.c_str(),
                               otherPath.c_str());
                ComplexWarning("output will be cryptic - further missing message files will not be announced!!\n");
                announced = true;
            }
            continue;
        }
        parseFile(file.get(), rel.c_str(), *fresh);
    }
    // The table is published only when complete. The release store pairs with the acquire load in
    // lookup, so a reader never sees a partly built table.
    published.store(fresh.release(), std::memory_order_release);
    initialized.store(true, std::memory_order_release);
}

char const* MessageCatalogue::lookup(char const* key) const
{
    Table const* t = published.load(std::memory_order_acquire);
    if (!t) {
        ComplexWarning("No message %s defined\n", key);
        return key;
    }
    for (Entry const& e : *t)
        if (e.first == key)
            return e.second.c_str();
    // The catalogue's "message:nomessage" text serves as the warning's format, with the key cut to
    // 20 characters; every entry of that name warns once.
    std::string const shortKey = std::string(key).substr(0, 20);
    for (Entry const& e : *t)
        if (e.first == "message:nomessage")
            ComplexWarning(e.second.c_str(), shortKey.c_str());
    return key;
}

} // namespace qvx_internal
