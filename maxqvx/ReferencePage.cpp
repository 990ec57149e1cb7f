/*
 * Writes an object's reference page as Markdown from the same attribute and message rows the
 * object registers. The wrapper type's table supplies groups of rows that are printed before the
 * page's own rows. The attributes table lists each row's values and range. The messages table
 * lists a "get" line for each wrapper attribute that answers, then the wrapper's messages and the
 * page's own. The helpers turn one row's kind, range or answer into the text of one table cell.
 */
#include "ReferencePage.h"

#include "AttributeTable.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace maxqvx {

namespace {

// %g drops trailing zeros, so 3.0 prints as "3" and 65536 as "65536"; 32 bytes hold any %g double.
std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string kindOf(const AttributeRow& r)
{
    // An explicit values text takes precedence over anything derived from the kind, style or type.
    if (r.values != nullptr)
        return r.values;
    if (r.kind == ValueKind::onOff || (r.style != nullptr && std::strcmp(r.style, "onoff") == 0))
        return "on/off";
    if (r.kind == ValueKind::choice || r.enumvals != nullptr)
        return "one of " + std::string(r.enumvals != nullptr ? r.enumvals : "");
    // Any type other than "float64" counts as integer, so a float64 row with count 2 reads "2
    // numbers".
    std::string const type = std::strcmp(r.type, "float64") == 0 ? "number" : "integer";
    return r.count > 1 ? std::to_string(r.count) + " " + (type == "number" ? "numbers" : "integers") : type;
}

// The range a setter holds values to, when the row says it.
std::string rangeOf(const AttributeRow& r)
{
    if (r.clamp == Clamp::none)
        return "";
    // Half the sample rate takes precedence over max, and an infinite max means no upper bound:
    // min 64 and max 65536 give ", 64 to 65536", while min 3 with an infinite max gives ", at
    // least 3".
    std::string const upper =
        r.maxIsHalfRate ? "half the sample rate" : (std::isinf(r.max) ? "" : number(r.max));
    if (upper.empty())
        return ", at least " + number(r.min);
    return ", " + number(r.min) + " to " + upper;
}

std::string answerOf(const AttributeRow& r)
{
    std::string const reply = "Answers \"" + std::string(r.name) + "\" with ";
    switch (r.answer) {
    case Answer::value:
        return reply + "the value of \"" + r.name + "\".";
    case Answer::onOff:
        return reply + "\"on\" or \"off\".";
    case Answer::valueWhenOn:
        return reply + "the value of \"" + r.name + "\" while it is switched on, else \"off\".";
    case Answer::pair:
        return reply + "its two values.";
    case Answer::none:
        break;
    }
    // A row whose answer is none gets no text, and queryRows never asks for one.
    return "";
}

void attributeRows(std::ostream& out, std::span<const AttributeRow> rows)
{
    for (const AttributeRow& r : rows)
        out << "| `" << r.name << "` | " << kindOf(r) << rangeOf(r) << " | " << r.description << " |\n";
}

void queryRows(std::ostream& out, std::span<const AttributeRow> rows)
{
    for (const AttributeRow& r : rows)
        if (r.answer != Answer::none)
            out << "| `get" << r.name << "` | " << answerOf(r) << " |\n";
}

void messageRows(std::ostream& out, std::span<const MessageRow> rows)
{
    for (const MessageRow& r : rows)
        if (r.argType != A_CANT)
            out << "| `" << r.name << "` | " << r.description << " |\n";
}

} // namespace

void writeReferencePage(std::ostream& out, const ObjectPage& page)
{
    const TypeTable& table = tableOf(page.type);
    out << "# " << page.name << "\n\n" << page.summary << "\n\n## Arguments\n\n" << page.arguments << "\n\n";
    out << "## Attributes\n\nA number outside an attribute's range is limited to it, and the console says so; a "
           "value that is not a number (NaN among them) is refused with \"missing or invalid argument for\" and the "
           "attribute's name, or skipped where the attribute takes the numbers it finds.\n\n";
    out << "| attribute | values | what it does |\n|---|---|---|\n";
    // The wrapper's groups come first, in table order, then the page's own rows, so the page lists
    // them in the order the object registers them.
    for (std::span<const AttributeRow> rows : table.attributes)
        attributeRows(out, rows);
    attributeRows(out, page.attributes);
    out << "\n## Messages\n\n| message | what it does |\n|---|---|\n";
    // Get lines come only from the wrapper's attribute groups; the page's own attributes add none
    // here.
    for (std::span<const AttributeRow> rows : table.attributes)
        queryRows(out, rows);
    for (std::span<const MessageRow> rows : table.messages)
        messageRows(out, rows);
    messageRows(out, page.messages);
}

} // namespace maxqvx
