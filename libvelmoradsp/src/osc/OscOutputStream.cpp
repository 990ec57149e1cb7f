#include "osc/OscOutputStream.h"

#include <bit>
#include <climits>
#include <cstring>
#include <string>

namespace kvx {

OscOutputStream::OscOutputStream() noexcept : stream(256) {}

bool OscOutputStream::writePadding(unsigned long itemSize)
{
    return stream.WriteRepeatedByte(0, (4 - itemSize % 4) % 4);
}

bool OscOutputStream::writeString(char const* text, unsigned long length)
{
    static constexpr char zeros[4] = {};
    unsigned long const bytes = strnlen(text, length);
    // The NUL and the padding together: 1 to 4 zero bytes.
    return stream.Write(text, bytes) && stream.Write(zeros, 4 - bytes % 4);
}

bool OscOutputStream::WriteMessage(OscMessage const& message)
{
    String const& address = message.GetAddressPattern().GetText();
    if (!writeString(address.GetCString(), address.Length()))
        return false;

    unsigned long const count = message.GetNumArguments();
    // Small type tag strings, the usual case, are built without allocating.
    char small[64];
    std::string large;
    char* tags = small;
    if (count + 1 > sizeof small) {
        large.resize(count + 1);
        tags = large.data();
    }
    tags[0] = ',';
    for (unsigned long i = 0; i < count; ++i)
        tags[i + 1] = message[i].GetType();
    if (!writeString(tags, count + 1))
        return false;

    for (unsigned long i = 0; i < count; ++i)
        if (!WriteArgument(message[i]))
            return false;
    return true;
}

bool OscOutputStream::WriteArgument(OscArgument const& argument)
{
    switch (argument.GetType()) {
    case 'i':
        return stream.WriteIntBigEndian(argument.GetInt32());
    case 'h':
        return stream.WriteInt64BigEndian(argument.GetInt64());
    case 'f':
        return stream.WriteFloatBigEndian(argument.GetFloat32());
    case 'd':
        return stream.WriteInt64BigEndian(std::bit_cast<int64_t>(argument.GetFloat64()));
    case 's':
        return writeString(argument.GetString().GetCString(), argument.GetString().Length());
    case 'b': {
        MemoryBlock const& blob = argument.GetBlob();
        if (blob.GetSize() > static_cast<unsigned long>(INT32_MAX))
            return false;
        return stream.WriteIntBigEndian(static_cast<int32_t>(blob.GetSize()))
            && stream.Write(blob.GetData(), blob.GetSize()) && writePadding(blob.GetSize());
    }
    case 'T':
    case 'F':
        return true;
    default:
        return false;
    }
}

bool OscOutputStream::WriteBundle(OscBundle const& bundle)
{
    static constexpr char header[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0};
    if (!stream.Write(header, sizeof header)
        || !stream.WriteInt64BigEndian(static_cast<int64_t>(bundle.GetTimeTag())))
        return false;
    for (unsigned long i = 0; i < bundle.GetNumElements(); ++i)
        if (!WriteBundleElement(bundle[i]))
            return false;
    return true;
}

bool OscOutputStream::WriteBundleElement(OscBundle::Element const& element)
{
    int64_t const sizePosition = stream.GetPosition();
    if (!stream.WriteIntBigEndian(0))
        return false;
    bool written = false;
    if (OscMessage const* message = element.GetMessage())
        written = WriteMessage(*message);
    else if (OscBundle const* nested = element.GetBundle())
        written = WriteBundle(*nested);
    if (!written)
        return false;
    int64_t const end = stream.GetPosition();
    int64_t const contentSize = end - sizePosition - 4;
    return contentSize <= INT32_MAX && stream.SetPosition(sizePosition)
        && stream.WriteIntBigEndian(static_cast<int32_t>(contentSize)) && stream.SetPosition(end);
}

} // namespace kvx
