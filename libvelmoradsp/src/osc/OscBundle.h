#pragma once

#include "common/String.h"
#include "common/StringArray.h"
#include "containers/InlineVector.h"
#include "containers/Vector.h"
#include "osc/OscAddress.h"
#include "osc/OscAddressPattern.h"
#include "osc/OscMessage.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace kvx {

class File;
class Overwrite;

// An ordered list of elements, each owning one message or one nested bundle,
// with an OSC time tag that is carried along and never interpreted. State,
// metadata, presets, snapshots, the audio thread's queue and every received
// bundle packet are bundles. A bundle has no lock: one thread uses it at a time.
class OscBundle {
public:
    // Holds exactly one of a message or a nested bundle, by pointer, so that
    // growing or swapping the element list never copies a message. Copying an
    // element copies what it holds; moving hands it over and leaves the source
    // holding neither. The messages of a decoded packet share one block, so
    // that the block lives until the last of them is let go.
    class Element {
    public:
        Element() noexcept;
        explicit Element(OscMessage const& message);
        explicit Element(OscMessage&& message);
        // Takes a message that already has its place, alone or in a block.
        explicit Element(std::shared_ptr<OscMessage> message) noexcept;
        explicit Element(OscBundle const& bundle);
        // The new nested bundle takes the argument's elements and time tag over.
        explicit Element(OscBundle&& bundle);
        Element(Element const& other);
        Element(Element&& other) noexcept;
        Element& operator=(Element&& other) noexcept;
        Element& operator=(Element const& other);
        ~Element();

        // Null when the element holds the other kind (or nothing).
        OscMessage const* GetMessage() const noexcept { return message.get(); }
        OscMessage* GetMessage() noexcept { return message.get(); }
        OscBundle const* GetBundle() const noexcept { return bundle.get(); }
        OscBundle* GetBundle() noexcept { return bundle.get(); }

        bool operator==(Element const& other) const noexcept;
        bool operator!=(Element const& other) const noexcept { return !(*this == other); }

    private:
        std::shared_ptr<OscMessage> message;
        std::unique_ptr<OscBundle> bundle;
    };

    using Milliseconds = std::chrono::duration<double, std::milli>;

    // No elements, time tag 1 ("immediately").
    OscBundle() noexcept;
    OscBundle(OscMessage const& message);
    // How a decoded packet becomes the bundle an object processes: a message is
    // taken over as the only element; a bundle's messages are added flattened,
    // and its time tags are dropped.
    explicit OscBundle(Element&& element);
    OscBundle(OscBundle const& other);
    OscBundle(OscBundle&& other) noexcept;
    OscBundle& operator=(OscBundle const& other);
    OscBundle& operator=(OscBundle&& other) noexcept;
    ~OscBundle();

    void Add(OscMessage const& message);
    void Add(OscMessage&& message);
    // Nested, with its own time tag.
    void Add(OscBundle const& bundle);
    void Add(Element&& element);
    // Copies of every message of the other bundle, depth first, without nesting.
    void AddFlattening(OscBundle const& bundle);
    void AddFlattening(OscBundle&& bundle);
    // The index must be below the element count.
    void Replace(unsigned long index, OscMessage const& message);
    // Puts the prefix in front of every message's pattern, nested ones included.
    void PrependPattern(OscAddress const& prefix);

    // One new message with one argument, always appended, never merged with a
    // message of the same address. Texts go through the global address map.
    void AddMessage(char const* address, long long value);
    void AddMessage(char const* address, unsigned int value);
    void AddMessage(char const* address, double value);
    void AddMessage(char const* address, String const& value);
    void AddMessage(char const* address, char const* value) { AddMessage(address, String(value)); }
    void AddMessage(char const* address, bool value);
    void AddMessage(String const& address, float value);
    void AddMessage(OscAddressPattern const& pattern, long long value);
    void AddMessage(OscAddressPattern const& pattern, double value);
    void AddMessage(OscAddressPattern const& pattern, String const& value);
    void AddMessage(OscAddressPattern const& pattern, char const* value) { AddMessage(pattern, String(value)); }
    void AddMessage(OscAddressPattern const& pattern, bool value);
    void AddMessage(OscAddressPattern const& pattern, Milliseconds duration);
    // One 'i' per element; an empty vector gives a message without arguments.
    template <typename T>
    void AddMessage(char const* address, Vector<T> const& values);

    // The index must be below the element count.
    Element const& operator[](unsigned long index) const noexcept { return elements[index]; }
    Element& operator[](unsigned long index) noexcept { return elements[index]; }
    unsigned long GetNumElements() const noexcept { return elements.Size(); }
    // Count elements: a bundle holding one empty nested bundle is not empty.
    bool IsEmpty() const noexcept { return elements.IsEmpty(); }
    bool IsNotEmpty() const noexcept { return !elements.IsEmpty(); }
    // Messages at any depth.
    unsigned long GetNumMessages() const noexcept;

    // The time tag that asks for no delay.
    static constexpr uint64_t immediately = 1;

    uint64_t GetTimeTag() const noexcept { return timeTag; }
    void SetTimeTag(uint64_t tag) noexcept { timeTag = tag; }

    // Destroys the elements; the time tag stays.
    void Clear() noexcept;
    void SwapWith(OscBundle& other) noexcept;
    // An exact copy when nothing is nested; else the messages, flattened, time tag 1.
    OscBundle Flattened() const;
    bool HasNestedBundle() const noexcept;

    // One entry per element: a message's text form, or a nested bundle's
    // messages joined by newlines.
    StringArray ToStringArray() const;
    String ToString(String const& separator) const;

    // One message per non-blank line of the text form (see OscHelper::CreateFromText).
    static OscBundle CreateFromText(StringArray const& lines);

    // Bundle files, the format chosen by the extension: "coll" the coll text,
    // "osc" one binary packet, anything else OSC text under a comment header
    // (".txt" added to a name without extension). A file already there is
    // replaced under the policy only once the new one is complete. The text
    // and coll writers raise kvx::exceptions::ErrorWritingFile when the file
    // cannot be written; the binary writer answers false.
    bool SaveAs(File const& file, Overwrite const& policy) const;
    bool SaveAsTextFile(File const& file, Overwrite const& policy, String const& endOfLine) const;
    bool SaveAsCollFile(File const& file, Overwrite const& policy) const;
    bool SaveAsBinaryFile(File const& file, Overwrite const& policy) const;
    // "osc" and "wfs" files are binary only when they begin with "#bundle".
    static OscBundle CreateFrom(File const& file);
    static OscBundle CreateFromTextFile(File const& file);
    static OscBundle CreateFromCollFile(File const& file);
    static OscBundle CreateFromBinaryFile(File const& file);
    // ToString(separator) on the clipboard.
    void CopyToClipboard(String const& separator) const;

    // Same time tag and equal elements in order, nesting included.
    bool operator==(OscBundle const& other) const noexcept;
    bool operator!=(OscBundle const& other) const noexcept { return !(*this == other); }

private:
    // Decodes into a bundle in place.
    friend class OscInputStream;

    // Applies the operation to every message in element order, descending into nested bundles.
    template <typename Operation>
    void callMethodForEach(Operation&& operation);
    template <typename T>
    void addNewMessage(OscAddressPattern const& pattern, T const& value);
    template <typename T>
    void addNewMessage(OscAddress const& address, T const& value);

    // A packet of one message, what a controller mostly sends, needs no block for its list.
    InlineVector<Element, 1> elements;
    uint64_t timeTag = immediately;
};

// Where a bundle is complete, so that making, moving and destroying elements
// and bundles, as every decoded packet does, costs no call.
inline OscBundle::Element::Element() noexcept = default;
inline OscBundle::Element::Element(std::shared_ptr<OscMessage> m) noexcept : message(std::move(m)) {}
inline OscBundle::Element::Element(Element&& other) noexcept = default;
inline OscBundle::Element& OscBundle::Element::operator=(Element&& other) noexcept = default;
inline OscBundle::Element::~Element() = default;
inline OscBundle::OscBundle() noexcept = default;
inline OscBundle::~OscBundle() = default;

} // namespace kvx
