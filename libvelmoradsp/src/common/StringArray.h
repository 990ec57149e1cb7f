/*
 * Declares the owning String list: a Vector of heap pointers behind an interface of Strings, with
 * a forward iterator that dereferences twice so range-for loops see String const&. Copies
 * duplicate every String, moves hand over the pointer vector, and the static members sort by
 * inclusive index bounds or split text into new lists.
 */
#pragma once

#include "common/String.h"
#include "containers/Vector.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <iosfwd>
#include <string>
#include <vector>

namespace kvx {

// An ordered list of Strings that owns them: items are copies of what was given,
// deleted on removal, shrinking and destruction; copying the list copies them.
class StringArray {
public:
    StringArray() = default;
    // Holds n empty Strings; explicit, so a number never converts into a list.
    explicit StringArray(unsigned long n);
    StringArray(StringArray const& other);
    StringArray(StringArray&& other) noexcept;
    StringArray& operator=(StringArray const& other);
    StringArray& operator=(StringArray&& other) noexcept;
    ~StringArray();

    static StringArray FromCArray(std::initializer_list<std::string> texts);
    static StringArray FromCArray(std::vector<std::string> const& texts);

    unsigned long Size() const noexcept { return items.Size(); }
    bool IsEmpty() const noexcept { return items.IsEmpty(); }
    // No bounds check: index must be below Size().
    String& operator[](unsigned long index) noexcept { return *items[index]; }
    String const& operator[](unsigned long index) const noexcept { return *items[index]; }
    // The pointers stay owned by the list: callers must not delete them or keep them past a
    // removal, Clear or destruction.
    Vector<String*> const& GetItems() const noexcept { return items; }

    // Walks the items as Strings rather than as the pointers they are held by.
    class ConstIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = String;
        using difference_type = std::ptrdiff_t;
        using pointer = String const*;
        using reference = String const&;

        ConstIterator() = default;
        explicit ConstIterator(String* const* p) : position(p) {}
        String const& operator*() const { return **position; }
        String const* operator->() const { return *position; }
        ConstIterator& operator++()
        {
            ++position;
            return *this;
        }
        ConstIterator operator++(int)
        {
            ConstIterator before = *this;
            ++position;
            return before;
        }
        // Equal when both sit on the same slot, so begin() equals end() on an empty list.
        bool operator==(ConstIterator const& other) const = default;

    private:
        String* const* position = nullptr;
    };
    ConstIterator begin() const noexcept { return ConstIterator(items.Data()); }
    ConstIterator end() const noexcept { return ConstIterator(items.Data() + items.Size()); }

    void PushBack(String const& text);
    void Resize(unsigned long n);
    void Clear() noexcept;
    bool Remove(unsigned long index) noexcept;

    bool operator==(StringArray const& other) const noexcept;
    bool operator!=(StringArray const& other) const noexcept { return !(*this == other); }
    bool Contains(String const& text, Case const& sensitivity) const noexcept;
    int64_t IndexOf(String const& text, Case const& sensitivity) const noexcept;

    void RemoveEmptyStrings(bool alsoWhiteSpaceOnly) noexcept;
    void RemoveLeadingAndTrailingSpacesForEachItem() noexcept;
    bool ContainsNonWhitespaceCharactersItem() const noexcept;
    String Flattened(String const& separator) const noexcept;
    StringArray RetainItemsContainingEach(StringArray const& words, Case const& sensitivity) const;

    void SortAlphabetically(Case const& sensitivity) noexcept;
    // Leaves the list as it is and returns, for each sorted position, the original index.
    Vector<unsigned long> GetIndicesToSortIntoAlphabeticalOrder(Case const& sensitivity) const noexcept;
    // lo and hi are inclusive and must lie within the list; a range with lo >= hi does nothing.
    static void quickSortByIncreasingValues(StringArray& array, long lo, long hi, Case const& sensitivity) noexcept;
    static void quickSortByIncreasingValues(StringArray& array, Vector<unsigned long>& indices, long lo, long hi,
                                            Case const& sensitivity) noexcept;

    static StringArray SplitString(String const& text, char separator, bool keepEmpty);
    static StringArray SplitString(String const& text, String const& separator, bool keepEmpty);
    static StringArray SplitString(std::ostringstream const& stream, String const& separator, bool keepEmpty);
    // Splits at spaces, but keeps text between two quote characters, quotes included, as one
    // piece.
    static StringArray SplitListPreservingQuotedText(String const& text, char quote);

private:
    // Cuts at every separator; the last piece is always kept, even when empty.
    static StringArray splitString(std::string_view text, std::string_view separator, bool keepEmpty);
    void pushPiece(std::string_view piece);

    // Each non-null pointer is owned by this list alone and deleted through Clear or Remove.
    Vector<String*> items;
};

} // namespace kvx
