/*
 * Names the type of a bridge value for messages and reads values back as C++ types. The typed
 * reads share one template, which returns a copy of the held value or throws JavaCallError naming
 * both the wanted and the actual type.
 */
#include "engine/platform/java_types.h"

namespace engine
{
namespace
{
template <class T>
T Expect(const JavaValue& value, const char* wanted)
{
    // The match is exact, with no widening: AsLong on a value that holds an int throws "expected a
    // result of type long, got int".
    if (const T* v = std::get_if<T>(&value))
        return *v;
    throw JavaCallError(std::string("expected a result of type ") + wanted + ", got " + JavaTypeName(value));
}
} // namespace

std::string JavaTypeName(const JavaValue& value)
{
    // std::visit needs a call that fits each alternative of JavaValue, so a type added there needs
    // its own overload here.
    struct Namer
    {
        std::string operator()(std::monostate) const { return "void"; }
        std::string operator()(bool) const { return "boolean"; }
        std::string operator()(std::int32_t) const { return "int"; }
        std::string operator()(std::int64_t) const { return "long"; }
        std::string operator()(float) const { return "float"; }
        std::string operator()(const std::string&) const { return "String"; }
        std::string operator()(const std::vector<std::int64_t>&) const { return "long[]"; }
        std::string operator()(const JavaObject& o) const { return o.className; }
    };
    return std::visit(Namer{}, value);
}

std::string JavaSignature(std::string_view method, const JavaArgs& args)
{
    std::string out(method);
    out += '(';
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        // The separator goes before each argument but the first, so no arguments give "name()".
        if (i > 0)
            out += ", ";
        out += JavaTypeName(args[i]);
    }
    out += ')';
    return out;
}

bool AsBool(const JavaValue& value)
{
    return Expect<bool>(value, "boolean");
}
std::int32_t AsInt(const JavaValue& value)
{
    return Expect<std::int32_t>(value, "int");
}
std::int64_t AsLong(const JavaValue& value)
{
    return Expect<std::int64_t>(value, "long");
}
float AsFloat(const JavaValue& value)
{
    return Expect<float>(value, "float");
}
std::string AsString(const JavaValue& value)
{
    // A Java method that returns a String may return null.
    if (std::holds_alternative<std::monostate>(value))
        return {};
    return Expect<std::string>(value, "String");
}
std::vector<std::int64_t> AsLongArray(const JavaValue& value)
{
    return Expect<std::vector<std::int64_t>>(value, "long[]");
}
// Any class passes; a caller that needs a certain one must check className itself.
JavaObject AsObject(const JavaValue& value)
{
    return Expect<JavaObject>(value, "object");
}

} // namespace engine
