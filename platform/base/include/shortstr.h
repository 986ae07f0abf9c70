// Length-limited byte strings, as DOS programs keep their texts: a value is cut to the
// declared maximum whenever it is assigned.  Bytes are code page 437 characters.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t Max = 255>
class ShortString {
    static_assert(Max >= 1 && Max <= 255, "a short string holds 1 to 255 characters");

public:
    static constexpr std::size_t kMax = Max;

    ShortString() = default;
    ShortString(const char* s) { Assign(std::string_view(s)); }         // NOLINT: implicit on purpose
    ShortString(std::string_view s) { Assign(s); }                      // NOLINT
    ShortString(const std::string& s) { Assign(std::string_view(s)); }  // NOLINT
    template <std::size_t M>
    ShortString(const ShortString<M>& other) {
        Assign(other.View());
    }  // NOLINT

    ShortString& operator=(std::string_view s) {
        Assign(s);
        return *this;
    }
    ShortString& operator=(const char* s) {
        Assign(std::string_view(s));
        return *this;
    }
    ShortString& operator=(const std::string& s) {
        Assign(std::string_view(s));
        return *this;
    }
    template <std::size_t M>
    ShortString& operator=(const ShortString<M>& other) {
        Assign(other.View());
        return *this;
    }

    // One character string.
    static ShortString Of(char c) { return ShortString(std::string_view(&c, 1)); }
    // `n` copies of `c`.
    static ShortString Repeat(char c, std::size_t n) {
        ShortString s;
        s.len_ = static_cast<std::uint8_t>(std::min(n, Max));
        std::memset(s.buf_, c, s.len_);
        return s;
    }

    std::size_t Length() const { return len_; }
    bool Empty() const { return len_ == 0; }
    const char* Data() const { return buf_; }
    std::string_view View() const { return std::string_view(buf_, len_); }
    std::string Str() const { return std::string(buf_, len_); }
    operator std::string_view() const { return View(); }  // NOLINT

    // 0-based byte access; unsigned, since these are code page 437 codes.
    std::uint8_t At(std::size_t i) const { return static_cast<std::uint8_t>(buf_[i]); }
    char& operator[](std::size_t i) { return buf_[i]; }
    char operator[](std::size_t i) const { return buf_[i]; }
    std::uint8_t Last() const { return At(len_ - 1); }

    // Sets the length byte directly: the bytes behind the old end keep what they hold,
    // as when a DOS program writes a string's length byte.
    void SetLength(std::size_t n) { len_ = static_cast<std::uint8_t>(std::min(n, Max)); }

    // Appending keeps the maximum: what does not fit is dropped.
    ShortString& Append(std::string_view s) {
        std::size_t n = std::min(s.size(), Max - len_);
        std::memcpy(buf_ + len_, s.data(), n);
        len_ = static_cast<std::uint8_t>(len_ + n);
        return *this;
    }
    ShortString& Append(char c) { return Append(std::string_view(&c, 1)); }
    ShortString& operator+=(std::string_view s) { return Append(s); }
    ShortString& operator+=(char c) { return Append(c); }

    // 1-based position of `s`, or 0 when it does not occur.
    std::size_t Pos(std::string_view s) const {
        if (s.empty()) return 0;
        std::size_t p = View().find(s);
        return p == std::string_view::npos ? 0 : p + 1;
    }
    bool Contains(std::string_view s) const { return Pos(s) != 0; }

    // Removes `count` characters from the 1-based `index` on (nothing when out of range).
    void Delete(std::size_t index, std::size_t count) {
        if (index < 1 || index > len_ || count == 0) return;
        std::size_t from = index - 1;
        std::size_t n = std::min(count, len_ - from);
        std::memmove(buf_ + from, buf_ + from + n, len_ - from - n);
        len_ = static_cast<std::uint8_t>(len_ - n);
    }
    // `count` characters from the 1-based `index` on.
    ShortString Copy(std::size_t index, std::size_t count) const {
        if (index < 1 || index > len_) return ShortString();
        return ShortString(View().substr(index - 1, count));
    }

    template <std::size_t M>
    bool operator==(const ShortString<M>& o) const {
        return View() == o.View();
    }
    bool operator==(std::string_view s) const { return View() == s; }
    bool operator==(const char* s) const { return View() == std::string_view(s); }

private:
    void Assign(std::string_view s) {
        len_ = static_cast<std::uint8_t>(std::min(s.size(), Max));
        if (len_ != 0) std::memmove(buf_, s.data(), len_);
    }

    std::uint8_t len_ = 0;
    char buf_[Max]{};
};

// Concatenation gives a string of the widest kind, cut at 255 like any assignment.
template <std::size_t A, std::size_t B>
ShortString<255> operator+(const ShortString<A>& a, const ShortString<B>& b) {
    ShortString<255> r(a);
    r.Append(b.View());
    return r;
}
template <std::size_t A>
ShortString<255> operator+(const ShortString<A>& a, std::string_view b) {
    ShortString<255> r(a);
    r.Append(b);
    return r;
}
template <std::size_t A>
ShortString<255> operator+(const ShortString<A>& a, const char* b) {
    return a + std::string_view(b);
}
template <std::size_t A>
ShortString<255> operator+(std::string_view a, const ShortString<A>& b) {
    ShortString<255> r(a);
    r.Append(b.View());
    return r;
}
template <std::size_t A>
ShortString<255> operator+(const char* a, const ShortString<A>& b) {
    return std::string_view(a) + b;
}
template <std::size_t A>
ShortString<255> operator+(const ShortString<A>& a, char c) {
    ShortString<255> r(a);
    r.Append(c);
    return r;
}

using String = ShortString<255>;
