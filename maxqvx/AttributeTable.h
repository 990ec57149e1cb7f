#pragma once

// The rows of each wrapper type: registered with the host in order, and
// found again by name by the plain setter, getter and "get" message.

#include "AttributeRow.h"

#include <span>
#include <vector>

namespace maxqvx {

struct TypeTable {
    std::vector<std::span<const AttributeRow>> attributes; // in the order of registration
    std::vector<std::span<const MessageRow>> messages;
};

const TypeTable& tableOf(long type);
const AttributeRow* findAttribute(long type, const char* name);
// The row that answers the "get" message `query`.
const AttributeRow* findQuery(long type, const char* query);
void registerAttribute(t_class* c, const AttributeRow& r);
void registerMessage(t_class* c, const MessageRow& r);
// The attributes of the type with their hints, their "get" messages and the
// type's other messages.
void registerTable(t_class* c, long type);

// The parts of the tables, each defined beside its rows' own functions.
std::span<const AttributeRow> sizeRows();
std::span<const MessageRow> sizeMessages();
std::span<const AttributeRow> transpositionRows();
std::span<const AttributeRow> envelopeRows();
std::span<const AttributeRow> remixRows();
std::span<const MessageRow> bufferMessages();
std::span<const AttributeRow> timeRows(long type);
std::span<const AttributeRow> crossRows();
std::span<const MessageRow> crossMessages();
std::span<const AttributeRow> sourceFilterRows();
std::span<const MessageRow> sourceFilterMessages();
// The envelope estimation's rows, which the transformation and the
// source-filter types show each with their own label and order (and an
// "enum" style for the mode, or none).
AttributeRow envModeRow(const char* label, long order, const char* style);
AttributeRow maxFreqRow(const char* label, long order);
AttributeRow lpcOrderRow(const char* label, long order);

} // namespace maxqvx
