#pragma once

#include <json/reader.h>
#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>

// The one way the program reads a device's JSON reply. Values are read by the kind expected;
// nothing here throws.
// - A missing member, a missing element or a null reads as its empty value ("", 0, false, {}).
// - A value that cannot be taken as the kind read makes the whole reply unreadable: a text or a
//   container read as a number or a bool, a container read as a text, a member asked of
//   anything but an object, an element asked of anything but an array.
// Readable() says whether the reply parsed and every read so far was of the right kind.
class JsonField
{
public:
    JsonField operator[](const char* member) const;
    JsonField operator[](const std::string& member) const;
    JsonField operator[](int index) const;

    bool Present() const; // there and not null
    // A text, or the decimal text of a number, or "true"/"false".
    std::string Text() const;
    // An integer in range, an integral real in range, or a bool as 0/1.
    int Int() const;
    int64_t Int64() const;
    // A bool, or a number (not 0 is true).
    bool Bool() const;
    // A copy of an object (an empty object when missing).
    Json::Value Object() const;
    // The element count of an array (0 when missing).
    int Size() const;

private:
    friend class JsonReply;
    JsonField(const Json::Value* value, bool* broken) : m_pValue(value), m_pBroken(broken) {}
    JsonField Missing() const;
    template <class T> T Fail(T empty) const;

    const Json::Value* m_pValue;
    bool* m_pBroken;
};

class JsonReply
{
public:
    JsonReply();
    explicit JsonReply(const std::string& text);
    JsonReply(JsonReply&&) noexcept;
    JsonReply& operator=(JsonReply&&) noexcept;
    ~JsonReply();

    // Parses the whole text (nothing but white space may follow the value).
    bool Parse(const std::string& text);
    bool Parsed() const;
    bool Readable() const;
    JsonField Root() const;
    JsonField operator[](const char* member) const { return Root()[member]; }

private:
    struct State;
    std::unique_ptr<State> m_pState; // fields point into it, so a move keeps them valid
};

// Parses text from its first to its last byte into value; false (with the reader's error text,
// never shown to a user) when it is not one JSON value.
bool ParseJsonString(const Json::CharReaderBuilder& builder, const std::string& text, Json::Value& value,
                     std::string& errors);
