#include "engine/JsonReply.h"

#include <json/writer.h>

#include <cmath>
#include <limits>

namespace
{
const Json::Value& Null()
{
    static const Json::Value null;
    return null;
}

// An integral number within [low, high], or a bool; false for anything else.
bool IntegerOf(const Json::Value& v, int64_t low, int64_t high, int64_t& out)
{
    switch (v.type())
    {
    case Json::nullValue:
        out = 0;
        return true;
    case Json::booleanValue:
        out = v.asBool() ? 1 : 0;
        return true;
    case Json::intValue:
        out = v.asInt64();
        return out >= low && out <= high;
    case Json::uintValue:
        if (v.asUInt64() > uint64_t(high))
            return false;
        out = int64_t(v.asUInt64());
        return true;
    case Json::realValue:
    {
        // 2^63 is exact as a double; below it every integral double converts exactly.
        const double d = v.asDouble();
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            return false;
        out = int64_t(d);
        return out >= low && out <= high;
    }
    default:
        return false;
    }
}
} // namespace

struct JsonReply::State
{
    Json::Value root;
    bool parsed = false;
    bool broken = false;
};

template <class T> T JsonField::Fail(T empty) const
{
    *m_pBroken = true;
    return empty;
}

JsonField JsonField::Missing() const
{
    return JsonField(&Null(), m_pBroken);
}

JsonField JsonField::operator[](const char* member) const
{
    if (m_pValue->isNull())
        return Missing();
    if (!m_pValue->isObject())
        return Fail(Missing());
    const Json::Value* found = m_pValue->find(member, member + std::char_traits<char>::length(member));
    return found ? JsonField(found, m_pBroken) : Missing();
}

JsonField JsonField::operator[](const std::string& member) const
{
    return (*this)[member.c_str()];
}

JsonField JsonField::operator[](int index) const
{
    if (m_pValue->isNull())
        return Missing();
    if (!m_pValue->isArray())
        return Fail(Missing());
    if (index < 0 || Json::ArrayIndex(index) >= m_pValue->size())
        return Missing();
    return JsonField(&(*m_pValue)[Json::ArrayIndex(index)], m_pBroken);
}

bool JsonField::Present() const
{
    return !m_pValue->isNull();
}

std::string JsonField::Text() const
{
    const Json::Value& v = *m_pValue;
    switch (v.type())
    {
    case Json::nullValue:
        return std::string();
    case Json::stringValue:
        return v.asString();
    case Json::booleanValue:
        return v.asBool() ? "true" : "false";
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
        return v.asString();
    default:
        return Fail(std::string());
    }
}

int JsonField::Int() const
{
    int64_t out = 0;
    if (!IntegerOf(*m_pValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), out))
        return Fail(0);
    return int(out);
}

int64_t JsonField::Int64() const
{
    int64_t out = 0;
    if (!IntegerOf(*m_pValue, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), out))
        return Fail(int64_t(0));
    return out;
}

bool JsonField::Bool() const
{
    const Json::Value& v = *m_pValue;
    switch (v.type())
    {
    case Json::nullValue:
        return false;
    case Json::booleanValue:
        return v.asBool();
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
        return v.asDouble() != 0.0;
    default:
        return Fail(false);
    }
}

Json::Value JsonField::Object() const
{
    if (m_pValue->isNull())
        return Json::Value(Json::objectValue);
    if (!m_pValue->isObject())
        return Fail(Json::Value(Json::objectValue));
    return *m_pValue;
}

int JsonField::Size() const
{
    if (m_pValue->isNull())
        return 0;
    if (!m_pValue->isArray())
        return Fail(0);
    return int(m_pValue->size());
}

JsonReply::JsonReply() : m_pState(std::make_unique<State>()) {}

JsonReply::JsonReply(const std::string& text) : JsonReply()
{
    Parse(text);
}

JsonReply::JsonReply(JsonReply&&) noexcept = default;
JsonReply& JsonReply::operator=(JsonReply&&) noexcept = default;
JsonReply::~JsonReply() = default;

bool JsonReply::Parse(const std::string& text)
{
    if (!m_pState)
        m_pState = std::make_unique<State>();
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true; // the whole text, not a value followed by anything
    std::string errors;
    m_pState->root = Json::Value();
    m_pState->broken = false;
    m_pState->parsed = ParseJsonString(builder, text, m_pState->root, errors);
    if (!m_pState->parsed)
        m_pState->root = Json::Value();
    return m_pState->parsed;
}

bool JsonReply::Parsed() const
{
    return m_pState && m_pState->parsed;
}

bool JsonReply::Readable() const
{
    return Parsed() && !m_pState->broken;
}

JsonField JsonReply::Root() const
{
    if (!m_pState)
    {
        // A moved-from reply reads as an unparsed one.
        thread_local bool ignored = false;
        return JsonField(&Null(), &ignored);
    }
    return JsonField(&m_pState->root, &m_pState->broken);
}

bool ParseJsonString(const Json::CharReaderBuilder& builder, const std::string& text, Json::Value& value,
                     std::string& errors)
{
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try
    {
        return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    }
    catch (const std::exception& e)
    {
        // jsoncpp throws on nesting beyond its stack limit
        errors = e.what();
        return false;
    }
}
