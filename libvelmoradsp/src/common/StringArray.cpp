/*
 * Implements an owning list of heap-allocated Strings kept as raw pointers in a Vector, with
 * searching, sorting and splitting built on it. Constructors, Resize, FromCArray and the splitters
 * all create Strings through PushBack, and Clear or Remove delete them, so each pointer in items
 * belongs to this list alone. Sorting never copies a String: a local quick sort rearranges the
 * pointer array in place and can carry a parallel index vector along.
 */
#include "common/StringArray.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>

namespace kvx {

namespace {

// The quick sort of the list's own design: the first item of a range is the
// pivot, items equal to it go right. It moves the item pointers (and the index
// vector beside them) instead of copying Strings, so it cannot fail; it recurses
// into the smaller part only, so sorted input cannot exhaust the stack.
void quickSort(String** items, unsigned long* indices, long lo, long hi, Case const& sensitivity)
{
    // Partitions around a moving hole: slots left and right are both free, the items strictly
    // between them are unplaced, smaller items collect below left and the rest above right. Each
    // pass drops t into one free slot and picks up its inward neighbour. The last pick, made when
    // left meets right, is a stale pointer and is discarded. Example [b, c, a], pivot b: a goes to
    // slot 0, c to slot 2, b lands in slot 1.
    while (lo < hi) {
        String* const pivot = items[lo];
        unsigned long const pivotIndex = indices != nullptr ? indices[lo] : 0;
        String* t = items[hi];
        unsigned long tIndex = indices != nullptr ? indices[hi] : 0;
        long left = lo;
        long right = hi;
        while (left < right) {
            long const target = t->CompareLexicographically(*pivot, sensitivity) < 0 ? left : right;
            long const next = target == left ? left + 1 : right - 1;
            items[target] = t;
            t = items[next];
            // The index moves exactly as the pointer does, so indices[k] keeps naming the original
            // position of whatever now sits at items[k].
            if (indices != nullptr) {
                indices[target] = tIndex;
                tIndex = indices[next];
            }
            if (target == left)
                ++left;
            else
                --right;
        }
        items[left] = pivot;
        if (indices != nullptr)
            indices[left] = pivotIndex;

        // Example: lo 0, hi 9, pivot at 2: the call sorts [0, 1] and the loop goes on with [3, 9].
        // A part of one item or none ends the loop.
        if (left - lo < hi - left) {
            quickSort(items, indices, lo, left - 1, sensitivity);
            lo = left + 1;
        } else {
            quickSort(items, indices, left + 1, hi, sensitivity);
            hi = left - 1;
        }
    }
}

} // namespace

StringArray::StringArray(unsigned long n)
{
    Resize(n);
}

StringArray::StringArray(StringArray const& other)
{
    // The destructor never runs for a constructor that throws, so Clear deletes the Strings copied
    // so far before the exception goes on.
    try {
        items.Reserve(other.Size());
        for (String const& text : other)
            PushBack(text);
    } catch (...) {
        Clear();
        throw;
    }
}

StringArray::StringArray(StringArray&& other) noexcept : items(std::move(other.items)) {}

StringArray& StringArray::operator=(StringArray const& other)
{
    if (this != &other) {
        // Copy first, then swap: if copying throws, *this is untouched, and afterwards the old
        // Strings sit in copy, whose destructor deletes them.
        StringArray copy(other);
        items.SwapWith(copy.items);
    }
    return *this;
}

StringArray& StringArray::operator=(StringArray&& other) noexcept
{
    if (this != &other) {
        // Own Strings are deleted first; the swap then hands other the emptied vector, so other's
        // destructor has nothing left to delete. The self check keeps Clear from wiping the
        // source.
        Clear();
        items.SwapWith(other.items);
    }
    return *this;
}

StringArray::~StringArray()
{
    Clear();
}

StringArray StringArray::FromCArray(std::initializer_list<std::string> texts)
{
    return FromCArray(std::vector<std::string>(texts));
}

StringArray StringArray::FromCArray(std::vector<std::string> const& texts)
{
    StringArray array;
    for (std::string const& text : texts)
        array.PushBack(String(text));
    return array;
}

void StringArray::PushBack(String const& text)
{
    // The unique_ptr keeps the copy until the Vector has taken the pointer: if items.PushBack
    // throws, the copy is deleted, and release comes only after, so ownership passes exactly once.
    auto copy = std::make_unique<String>(text);
    items.PushBack(copy.get());
    copy.release();
}

void StringArray::pushPiece(std::string_view piece)
{
    PushBack(String(piece));
}

void StringArray::Resize(unsigned long n)
{
    if (n <= items.Size()) {
        items.ResizeAndDelete(n);
        return;
    }
    items.Reserve(n);
    while (items.Size() < n)
        PushBack(String());
}

void StringArray::Clear() noexcept
{
    for (String*& item : items) {
        delete item;
        item = nullptr;
    }
    items.Clear();
}

bool StringArray::Remove(unsigned long index) noexcept
{
    if (index >= items.Size())
        return false;
    // The String is deleted before its pointer leaves the Vector, since afterwards nothing would
    // reach it.
    delete items[index];
    return items.Remove(index);
}

bool StringArray::operator==(StringArray const& other) const noexcept
{
    if (Size() != other.Size())
        return false;
    // Always case-sensitive, and order counts: [a, b] differs from [b, a].
    for (unsigned long i = 0; i < Size(); ++i)
        if (!(*this)[i].IsEqual(other[i], Case::sensitive))
            return false;
    return true;
}

bool StringArray::Contains(String const& text, Case const& sensitivity) const noexcept
{
    return IndexOf(text, sensitivity) >= 0;
}

int64_t StringArray::IndexOf(String const& text, Case const& sensitivity) const noexcept
{
    for (unsigned long i = 0; i < Size(); ++i)
        if ((*this)[i].IsEqual(text, sensitivity))
            return static_cast<int64_t>(i);
    return -1;
}

void StringArray::RemoveEmptyStrings(bool alsoWhiteSpaceOnly) noexcept
{
    // Walks from the end so a removal only shifts items already visited. The post-decrement test
    // also handles an empty list: size 3 visits 2, 1, 0 and stops.
    for (unsigned long i = Size(); i-- > 0;) {
        String const& item = (*this)[i];
        if (item.IsEmpty() || (alsoWhiteSpaceOnly && item.ContainsOnlyWhiteSpace()))
            Remove(i);
    }
}

void StringArray::RemoveLeadingAndTrailingSpacesForEachItem() noexcept
{
    for (String* item : items)
        item->RemoveLeadingAndTrailingSpaces();
}

bool StringArray::ContainsNonWhitespaceCharactersItem() const noexcept
{
    return std::any_of(begin(), end(), [](String const& item) { return item.ContainsNonWhitespaceCharacters(); });
}

String StringArray::Flattened(String const& separator) const noexcept
{
    String result;
    for (unsigned long i = 0; i < Size(); ++i) {
        if (i > 0)
            result.Append(separator);
        result.Append((*this)[i]);
    }
    return result;
}

StringArray StringArray::RetainItemsContainingEach(StringArray const& words, Case const& sensitivity) const
{
    StringArray retained;
    for (String const& item : *this) {
        // A substring test per word; with no words all_of is true and every item is copied.
        bool const hasEach = std::all_of(words.begin(), words.end(), [&](String const& word) {
            return item.IndexOfFirstOccurence(word, sensitivity) >= 0;
        });
        if (hasEach)
            retained.PushBack(item);
    }
    return retained;
}

void StringArray::SortAlphabetically(Case const& sensitivity) noexcept
{
    if (Size() >= 2)
        quickSortByIncreasingValues(*this, 0, static_cast<long>(Size()) - 1, sensitivity);
}

Vector<unsigned long> StringArray::GetIndicesToSortIntoAlphabeticalOrder(Case const& sensitivity) const noexcept
{
    Vector<unsigned long> indices;
    indices.Resize(Size());
    // Starts as the identity, so after sorting indices[k] is the original position of the k-th
    // item in order. Example: [b, a, c] gives [1, 0, 2], and the list itself is unchanged.
    for (unsigned long i = 0; i < Size(); ++i)
        indices[i] = i;
    // Sorting borrowed pointers gives the order without copying a String.
    Vector<String*> order(items);
    if (Size() >= 2)
        quickSort(order.Data(), indices.Data(), 0, static_cast<long>(Size()) - 1, sensitivity);
    return indices;
}

void StringArray::quickSortByIncreasingValues(StringArray& array, long lo, long hi, Case const& sensitivity) noexcept
{
    quickSort(array.items.Data(), nullptr, lo, hi, sensitivity);
}

void StringArray::quickSortByIncreasingValues(StringArray& array, Vector<unsigned long>& indices, long lo, long hi,
                                              Case const& sensitivity) noexcept
{
    quickSort(array.items.Data(), indices.Data(), lo, hi, sensitivity);
}

StringArray StringArray::splitString(std::string_view text, std::string_view separator, bool keepEmpty)
{
    StringArray pieces;
    if (separator.empty()) {
        pieces.pushPiece(text);
        return pieces;
    }
    // The piece count is at most the separator count plus one, exact when keepEmpty is set, so one
    // reservation suffices.
    if (separator.size() == 1)
        pieces.items.Reserve(static_cast<unsigned long>(std::count(text.begin(), text.end(), separator[0])) + 1);
    size_t start = 0;
    for (;;) {
        // Example: "a,,b," at "," gives a, b and a trailing empty piece; with keepEmpty it gives
        // a, an empty piece, b and an empty piece.
        size_t const hit = text.find(separator, start);
        if (hit == std::string_view::npos) {
            pieces.pushPiece(text.substr(start));
            return pieces;
        }
        if (keepEmpty || hit > start)
            pieces.pushPiece(text.substr(start, hit - start));
        start = hit + separator.size();
    }
}

StringArray StringArray::SplitString(String const& text, char separator, bool keepEmpty)
{
    // An empty text gives no pieces, where splitString would give one empty piece.
    if (text.IsEmpty())
        return StringArray();
    return splitString(text.ToStdString(), std::string_view(&separator, 1), keepEmpty);
}

StringArray StringArray::SplitString(String const& text, String const& separator, bool keepEmpty)
{
    if (text.IsEmpty())
        return StringArray();
    return splitString(text.ToStdString(), separator.ToStdString(), keepEmpty);
}

StringArray StringArray::SplitString(std::ostringstream const& stream, String const& separator, bool keepEmpty)
{
    std::string const all = stream.str();
    // No empty check here: an empty stream yields one empty piece.
    return splitString(std::string_view(all.c_str()), separator.ToStdString(), keepEmpty);
}

StringArray StringArray::SplitListPreservingQuotedText(String const& text, char quote)
{
    // The rest of the text is what follows `at`. Its quotes are counted once
    // and its next quote is looked for only once the cut has passed the last
    // one found, so that a line of many pieces is read in one pass.
    std::string_view const all(text.ToStdString());
    constexpr size_t none = std::string_view::npos;
    size_t at = 0;
    size_t quotesLeft = static_cast<size_t>(std::count(all.begin(), all.end(), quote));
    size_t nextQuote = all.find(quote);
    auto cutTo = [&](size_t end) {
        quotesLeft -= static_cast<size_t>(std::count(all.begin() + static_cast<std::ptrdiff_t>(at),
                                                     all.begin() + static_cast<std::ptrdiff_t>(end), quote));
        at = end;
        if (nextQuote != none && nextQuote < at)
            nextQuote = all.find(quote, at);
    };
    StringArray pieces;
    while (at < all.size()) {
        // A quote opens a quoted piece only while at least two remain; a lone last quote is read
        // as plain text.
        size_t const q = quotesLeft >= 2 ? nextQuote : none;
        size_t const s = all.find(' ', at);
        String piece;
        if ((s == none && q == none) || (s != none && (q == none || s < q))) {
            size_t const end = s == none ? all.size() : s + 1;
            piece = String(all.substr(at, end - at));
            cutTo(end);
            piece.RemoveLeadingAndTrailingSpaces();
        } else {
            // Whatever stands before the opening quote is dropped.
            size_t const close = all.find(quote, q + 1);
            // A closing quote always exists, since two or more remain from q on. The piece keeps
            // both quote characters.
            piece = String(all.substr(q, close - q + 1));
            cutTo(close + 1);
        }
        // Cuts of only spaces are dropped. Example with quote '"': a "b c" d gives a, "b c" and d.
        if (piece.ContainsNonWhitespaceCharacters())
            pieces.PushBack(piece);
    }
    return pieces;
}

} // namespace kvx
