#include "tools/eraser/engine/jsonread.h"

#include <cstdint>

const JsonValue* JsonValue::Member(const std::string& name) const {
    if (kind != Kind::Object) return nullptr;
    for (const auto& m : members)
        if (m.first == name) return &m.second;
    return nullptr;
}

namespace {

class Parser {
public:
    Parser(const std::string& s, int maxDepth) : s_(s), maxDepth_(maxDepth) {}

    bool Document(JsonValue& out) {
        if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) i_ = 3;
        if (!Value(out, 0)) return false;
        SkipBlanks();
        return i_ == s_.size();
    }

private:
    void SkipBlanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    }
    bool Literal(const char* word) {
        for (size_t k = 0; word[k]; ++k, ++i_)
            if (i_ >= s_.size() || s_[i_] != word[k]) return false;
        return true;
    }
    bool Value(JsonValue& v, int depth) {
        if (depth > maxDepth_) return false;
        SkipBlanks();
        if (i_ >= s_.size()) return false;
        switch (s_[i_]) {
            case '{': return Object(v, depth);
            case '[': return Array(v, depth);
            case '"': v.kind = JsonValue::Kind::String; return String(v.text);
            case 't': v.kind = JsonValue::Kind::Bool; v.boolean = true; return Literal("true");
            case 'f': v.kind = JsonValue::Kind::Bool; return Literal("false");
            case 'n': v.kind = JsonValue::Kind::Null; return Literal("null");
            default: return Number(v);
        }
    }
    bool Digits() {
        size_t start = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        return i_ > start;
    }
    bool Number(JsonValue& v) {
        size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        size_t first = i_;
        if (!Digits()) return false;
        if (s_[first] == '0' && i_ - first > 1) return false;   // no leading zeros
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (!Digits()) return false;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (!Digits()) return false;
        }
        v.kind = JsonValue::Kind::Number;
        v.text = s_.substr(start, i_ - start);
        return true;
    }
    bool Hex4(uint32_t& u) {
        if (s_.size() - i_ < 4) return false;
        u = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[i_++];
            u <<= 4;
            if (c >= '0' && c <= '9') u |= c - '0';
            else if (c >= 'a' && c <= 'f') u |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') u |= c - 'A' + 10;
            else return false;
        }
        return true;
    }
    static void PutUtf8(std::string& out, uint32_t u) {
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    bool String(std::string& out) {
        ++i_;   // the opening quote
        out.clear();
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;   // a raw control character
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return false;
            char e = s_[i_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t u = 0;
                    if (!Hex4(u)) return false;
                    if (u >= 0xDC00 && u <= 0xDFFF) return false;   // a lone low surrogate
                    if (u >= 0xD800 && u <= 0xDBFF) {
                        uint32_t low = 0;
                        if (s_.compare(i_, 2, "\\u") != 0) return false;
                        i_ += 2;
                        if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    }
                    PutUtf8(out, u);
                    break;
                }
                default: return false;
            }
        }
        return false;   // cut short
    }
    bool Array(JsonValue& v, int depth) {
        v.kind = JsonValue::Kind::Array;
        ++i_;
        SkipBlanks();
        if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
        for (;;) {
            v.items.emplace_back();
            if (!Value(v.items.back(), depth + 1)) return false;
            SkipBlanks();
            if (i_ >= s_.size()) return false;
            char c = s_[i_++];
            if (c == ']') return true;
            if (c != ',') return false;
        }
    }
    bool Object(JsonValue& v, int depth) {
        v.kind = JsonValue::Kind::Object;
        ++i_;
        SkipBlanks();
        if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
        for (;;) {
            SkipBlanks();
            if (i_ >= s_.size() || s_[i_] != '"') return false;
            std::string name;
            if (!String(name)) return false;
            SkipBlanks();
            if (i_ >= s_.size() || s_[i_++] != ':') return false;
            v.members.emplace_back(std::move(name), JsonValue{});
            if (!Value(v.members.back().second, depth + 1)) return false;
            SkipBlanks();
            if (i_ >= s_.size()) return false;
            char c = s_[i_++];
            if (c == '}') return true;
            if (c != ',') return false;
        }
    }

    const std::string& s_;
    size_t i_ = 0;
    int maxDepth_;
};

}  // namespace

std::optional<JsonValue> ParseJson(const std::string& text, int maxDepth) {
    JsonValue v;
    Parser p(text, maxDepth);
    if (!p.Document(v)) return std::nullopt;
    return v;
}
