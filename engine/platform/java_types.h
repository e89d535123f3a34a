/** @file
 * Values that cross the bridge to the host application's Java layer: the argument and
 * result types of the calls the game makes (boolean, int, long, float, string, long array,
 * and references to Java objects such as the player activity).
 *
 * A call that the host cannot answer (no such class, no such method for these arguments)
 * throws `JavaCallError`, as the phone's bridge raises the Java exception to the caller.
 */
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine
{

/// A reference to a Java object held by the host (the activity, an uploader instance, a
/// toast). Id 0 is the engine's current activity.
struct JavaObject
{
    std::string className;
    std::int64_t id = 0;

    static JavaObject Activity() { return {"android.app.Activity", 0}; }
    bool IsActivity() const { return id == 0; }
    bool operator==(const JavaObject&) const = default;
};

/// None (a void result, or null), or one value of the bridge's types.
using JavaValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, std::string,
                               std::vector<std::int64_t>, JavaObject>;

using JavaArgs = std::vector<JavaValue>;

/// Raised by the host when a call cannot be made.
class JavaCallError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The Java type name of a value ("boolean", "int", "long", "float", "String", "long[]", the
/// object's class, or "void"), for signatures in messages.
std::string JavaTypeName(const JavaValue& value);
/// "name(int, String)" for messages.
std::string JavaSignature(std::string_view method, const JavaArgs& args);

/// Typed reads of a result; a result of another type throws JavaCallError (a wrong
/// signature on the caller's side).
bool AsBool(const JavaValue& value);
std::int32_t AsInt(const JavaValue& value);
std::int64_t AsLong(const JavaValue& value);
float AsFloat(const JavaValue& value);
std::string AsString(const JavaValue& value);
std::vector<std::int64_t> AsLongArray(const JavaValue& value);
JavaObject AsObject(const JavaValue& value);

} // namespace engine
