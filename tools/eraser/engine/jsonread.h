// A small, strict JSON reader for the few settings files of other programs the eraser reads
// (a browser's "Local State"). It answers a whole document or nothing: damaged, cut short or
// unreasonably deep text is refused, never half read and never guessed at.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;   // a string's UTF-8 bytes, or a number as written
    std::vector<JsonValue> items;                              // an array
    std::vector<std::pair<std::string, JsonValue>> members;    // an object, in document order

    // The member of an object by its name (the first of that name), or nothing.
    const JsonValue* Member(const std::string& name) const;
    bool IsObject() const { return kind == Kind::Object; }
};

// The value of the whole text (UTF-8, a leading byte-order mark allowed); nothing when the text
// is not one complete JSON value, nests deeper than `maxDepth` or holds an invalid escape.
std::optional<JsonValue> ParseJson(const std::string& text, int maxDepth = 64);
