/*
 * Keeps an OSC bundle's element list, where each element owns either a message in a shared block
 * or a nested bundle it alone owns, and copying an element copies what it holds. Messages enter
 * through Add, through the typed AddMessage overloads, or through AddFlattening. The AddMessage
 * overloads resolve text addresses through the global address map and convert the value to one
 * argument. AddFlattening descends into nested bundles and appends copies of their messages depth
 * first. The other walks (callMethodForEach, GetNumMessages, ToStringArray) recurse into nested
 * bundles where they stand. Equality needs equal time tags and equal elements in the same order.
 */
#include "osc/OscBundle.h"

#include "osc/OscAddressMap.h"
#include "osc/OscHelper.h"

namespace kvx {

// make_shared copy-constructs the message, so later changes to the argument do not reach the
// element.
OscBundle::Element::Element(OscMessage const& m) : message(std::make_shared<OscMessage>(m)) {}

OscBundle::Element::Element(OscMessage&& m) : message(std::make_shared<OscMessage>(std::move(m))) {}

OscBundle::Element::Element(OscBundle const& b) : bundle(std::make_unique<OscBundle>(b)) {}

OscBundle::Element::Element(OscBundle&& b) : bundle(std::make_unique<OscBundle>(std::move(b))) {}

// Copies are deep: the copy gets its own message or bundle rather than sharing the source's, so
// PrependPattern on one leaves the other unchanged. An empty source gives an empty copy.
OscBundle::Element::Element(Element const& other)
{
    if (other.message)
        message = std::make_shared<OscMessage>(*other.message);
    if (other.bundle)
        bundle = std::make_unique<OscBundle>(*other.bundle);
}


OscBundle::Element& OscBundle::Element::operator=(Element const& other)
{
    // The copy is made before this element is touched, so a throwing copy leaves it unchanged; the
    // local copy also makes self-assignment harmless.
    Element copy(other);
    return *this = std::move(copy);
}

// Compares held values, not pointers, so a message element never equals a bundle element.
bool OscBundle::Element::operator==(Element const& other) const noexcept
{
    if (message && other.message)
        return *message == *other.message;
    if (bundle && other.bundle)
        return *bundle == *other.bundle;
    // Reached when the kinds differ or one side is empty; true only when both are empty.
    return !message && !bundle && !other.message && !other.bundle;
}

OscBundle::OscBundle(OscMessage const& message)
{
    Add(message);
}

OscBundle::OscBundle(Element&& element)
{
    // A message element is moved in with its shared block kept. A bundle element is flattened,
    // dropping its time tags. An empty element leaves the bundle empty with time tag 1.
    if (element.GetMessage() != nullptr)
        elements.EmplaceBack(std::move(element));
    else if (element.GetBundle() != nullptr)
        AddFlattening(*element.GetBundle());
}

OscBundle::OscBundle(OscBundle const& other) = default;
OscBundle::OscBundle(OscBundle&& other) noexcept : elements(std::move(other.elements)), timeTag(other.timeTag)
{
    // Clearing makes the moved-from bundle reliably empty; its time tag is left as it was.
    other.elements.Clear();
}
OscBundle& OscBundle::operator=(OscBundle const& other) = default;

OscBundle& OscBundle::operator=(OscBundle&& other) noexcept
{
    // Without this guard a self-move would end in Clear and empty the bundle.
    if (this != &other) {
        elements = std::move(other.elements);
        other.elements.Clear();
        timeTag = other.timeTag;
    }
    return *this;
}

void OscBundle::Add(OscMessage const& message)
{
    elements.EmplaceBack(Element(message));
}

void OscBundle::Add(OscMessage&& message)
{
    elements.EmplaceBack(Element(std::move(message)));
}

void OscBundle::Add(OscBundle const& bundle)
{
    elements.EmplaceBack(Element(bundle));
}

void OscBundle::Add(Element&& element)
{
    elements.EmplaceBack(std::move(element));
}

void OscBundle::AddFlattening(OscBundle const& bundle)
{
    // Appending to the list being walked would invalidate the walk.
    if (&bundle == this) {
        // A bundle [m1, nested[m2]] flattened into itself becomes [m1, nested[m2], m1, m2]: the
        // walk runs over the copy while appends go to this list.
        AddFlattening(OscBundle(bundle));
        return;
    }
    // Empty elements are skipped, and nested time tags are lost.
    for (Element const& element : bundle.elements) {
        if (OscMessage const* message = element.GetMessage())
            Add(*message);
        else if (OscBundle const* nested = element.GetBundle())
            AddFlattening(*nested);
    }
}

void OscBundle::AddFlattening(OscBundle&& bundle)
{
    // The cast selects the const overload; a plain call would choose this overload again and never
    // end.
    AddFlattening(static_cast<OscBundle const&>(bundle));
}

void OscBundle::Replace(unsigned long index, OscMessage const& message)
{
    // The old element is dropped whatever it held, a nested bundle included, and the index is not
    // checked.
    elements[index] = Element(message);
}

template <typename Operation>
void OscBundle::callMethodForEach(Operation&& operation)
{
    // Operation is deduced as a reference, so the same lambda object is passed down into every
    // nested call, and messages are changed in place.
    for (Element& element : elements) {
        if (OscMessage* message = element.GetMessage())
            operation(*message);
        else if (OscBundle* nested = element.GetBundle())
            nested->callMethodForEach(operation);
    }
}

void OscBundle::PrependPattern(OscAddress const& prefix)
{
    // Reaches messages at any depth, so no nested message keeps its old pattern.
    callMethodForEach([&prefix](OscMessage& message) { message.GetAddressPattern().Prepend(prefix); });
}

template <typename T>
void OscBundle::addNewMessage(OscAddressPattern const& pattern, T const& value)
{
    OscMessage message(pattern);
    message.Add(value);
    // Moving keeps the just-built message from being copied again into the list.
    Add(std::move(message));
}

template <typename T>
void OscBundle::addNewMessage(OscAddress const& address, T const& value)
{
    addNewMessage(OscAddressPattern(address), value);
}

void OscBundle::AddMessage(char const* address, long long value)
{
    addNewMessage(OscAddressMap::GetGlobalSymbols()[address], value);
}

void OscBundle::AddMessage(char const* address, unsigned int value)
{
    // The unsigned value is stored as a 32-bit int argument; 4294967295 comes out as -1.
    addNewMessage(OscAddressMap::GetGlobalSymbols()[address], static_cast<int>(value));
}

void OscBundle::AddMessage(char const* address, double value)
{
    // Narrowed to float, keeping about seven significant digits.
    addNewMessage(OscAddressMap::GetGlobalSymbols()[address], static_cast<float>(value));
}

void OscBundle::AddMessage(char const* address, String const& value)
{
    addNewMessage(OscAddressMap::GetGlobalSymbols()[address], value);
}

void OscBundle::AddMessage(char const* address, bool value)
{
    addNewMessage(OscAddressMap::GetGlobalSymbols()[address], value);
}

void OscBundle::AddMessage(String const& address, float value)
{
    addNewMessage(OscAddressMap::GetGlobalSymbols()[address], value);
}

void OscBundle::AddMessage(OscAddressPattern const& pattern, long long value)
{
    addNewMessage(pattern, value);
}

void OscBundle::AddMessage(OscAddressPattern const& pattern, double value)
{
    addNewMessage(pattern, static_cast<float>(value));
}

void OscBundle::AddMessage(OscAddressPattern const& pattern, String const& value)
{
    addNewMessage(pattern, value);
}

void OscBundle::AddMessage(OscAddressPattern const& pattern, bool value)
{
    addNewMessage(pattern, value);
}

void OscBundle::AddMessage(OscAddressPattern const& pattern, Milliseconds duration)
{
    // The count is in milliseconds, so 1.5 s becomes 1500.0f.
    addNewMessage(pattern, static_cast<float>(duration.count()));
}

template <typename T>
void OscBundle::AddMessage(char const* address, Vector<T> const& values)
{
    OscMessage message{OscAddressPattern(OscAddressMap::GetGlobalSymbols()[address])};
    message.Add(values);
    Add(std::move(message));
}

// The template body lives only here, so only the unsigned int form can be called from other files.
template void OscBundle::AddMessage<unsigned int>(char const*, Vector<unsigned int> const&);

unsigned long OscBundle::GetNumMessages() const noexcept
{
    // [m1, nested[m2, nested[m3]]] gives 3, while GetNumElements gives 2.
    unsigned long count = 0;
    for (Element const& element : elements) {
        if (element.GetMessage() != nullptr)
            ++count;
        else if (OscBundle const* nested = element.GetBundle())
            count += nested->GetNumMessages();
    }
    return count;
}

void OscBundle::Clear() noexcept
{
    elements.Clear();
}

void OscBundle::SwapWith(OscBundle& other) noexcept
{
    elements.SwapWith(other.elements);
    // The time tag travels with the elements, so each bundle keeps a consistent pair.
    std::swap(timeTag, other.timeTag);
}

bool OscBundle::HasNestedBundle() const noexcept
{
    for (Element const& element : elements)
        if (element.GetBundle() != nullptr)
            return true;
    return false;
}

OscBundle OscBundle::Flattened() const
{
    // A top-level check is enough, since any nested bundle at any depth sits under a top-level
    // element. This path keeps the time tag; the flattened path leaves tag 1.
    if (!HasNestedBundle())
        return *this;
    OscBundle flat;
    flat.AddFlattening(*this);
    return flat;
}

StringArray OscBundle::ToStringArray() const
{
    // [m1, nested[m2, m3]] yields two entries, the second holding m2 and m3 split by a newline
    // whatever separator the caller later uses.
    StringArray entries;
    for (Element const& element : elements) {
        if (OscMessage const* message = element.GetMessage())
            entries.PushBack(message->ToString());
        else if (OscBundle const* nested = element.GetBundle())
            entries.PushBack(nested->ToString(String::NewLine()));
    }
    return entries;
}

String OscBundle::ToString(String const& separator) const
{
    return ToStringArray().Flattened(separator);
}

OscBundle OscBundle::CreateFromText(StringArray const& lines)
{
    return OscHelper::CreateFromText(lines);
}

bool OscBundle::operator==(OscBundle const& other) const noexcept
{
    // The size check first keeps the indexed loop inside both lists.
    if (timeTag != other.timeTag || elements.Size() != other.elements.Size())
        return false;
    for (unsigned long i = 0; i < elements.Size(); ++i)
        if (elements[i] != other.elements[i])
            return false;
    return true;
}

} // namespace kvx
