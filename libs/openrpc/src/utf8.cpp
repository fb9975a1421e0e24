#include "utf8.hpp"

namespace openrpc::utf8 {

namespace {

// What one sequence starting at s[0] is: its length when well formed, or the
// fault. A sequence is cut at the first byte that cannot continue it, so that
// the bytes after the cut are looked at afresh.
struct Step {
    std::size_t length;  // bytes taken (the good sequence, or the bad part)
    bool ok;
    bool cut_off;        // the text ended inside a sequence that was valid so far
};

Step step(std::string_view s) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return {1, true, false};
    std::size_t width;
    unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        width = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        width = 3;
        if (lead == 0xe0) lo = 0xa0;  // no overlong forms
        if (lead == 0xed) hi = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        width = 4;
        if (lead == 0xf0) lo = 0x90;  // no overlong forms
        if (lead == 0xf4) hi = 0x8f;  // nothing above U+10FFFF
    } else {
        return {1, false, false};
    }
    for (std::size_t k = 1; k < width; ++k) {
        if (k == s.size()) return {k, false, true};
        unsigned char b = byte(k);
        bool fits = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xbf);
        if (!fits) return {k, false, false};
    }
    return {width, true, false};
}

}  // namespace

std::optional<Fault> first_fault(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        Step st = step(s.substr(i));
        if (!st.ok) {
            if (st.cut_off) return Fault{i, std::nullopt};
            return Fault{i, st.length};
        }
        i += st.length;
    }
    return std::nullopt;
}

std::string describe(const Fault& fault) {
    if (fault.bad_length)
        return "invalid utf-8 sequence of " + std::to_string(*fault.bad_length) + " bytes from index " +
               std::to_string(fault.valid_up_to);
    return "incomplete utf-8 byte sequence from index " + std::to_string(fault.valid_up_to);
}

std::string replace_invalid(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        Step st = step(s.substr(i));
        if (st.ok)
            out.append(s.substr(i, st.length));
        else
            out += "\xEF\xBF\xBD";
        i += st.length;
    }
    return out;
}

}  // namespace openrpc::utf8
