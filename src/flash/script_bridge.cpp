/*
 * Fills the scripting half of the browser function table and answers a movie's page queries
 * without running any script. Identifiers are integers from the identifier table cast to pointers,
 * and IdentifierName turns them back into names. Objects carry a reference count and are freed
 * through their class when it reaches 0. Two static objects of one class stand for window.location
 * and top.location. Invoke recognizes a few method names, and Evaluate passes script text to
 * EvaluateScript. Strings returned to the plug-in are heap copies that it releases through
 * ReleaseVariantValue or NPN_MemFree.
 */
#include "flash/script_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "flash/identifier_table.h"
#include "flash/script_eval.h"

namespace lumiread {
namespace {

constexpr std::string_view kTopLocationText = "chrome://global/content/console.xul";

// Zeroed memory; CreateObject sets the class and count afterwards.
NPObject* AllocatePageObject(NPP, NPClass*) {
  return static_cast<NPObject*>(std::calloc(1, sizeof(NPObject)));
}
// Declared ahead because page_class names these before their definitions, and DeallocatePageObject
// needs the static objects declared after page_class.
void DeallocatePageObject(NPObject* object);
bool InvokePageObject(NPObject* object, NPIdentifier method, const NPVariant* args, uint32_t count,
                      NPVariant* result);
bool GetPagePropertyOfObject(NPObject*, NPIdentifier, NPVariant*) { return false; }
bool ClassFalse(NPObject*, NPIdentifier) { return false; }
bool ClassInvokeDefault(NPObject*, const NPVariant*, uint32_t, NPVariant*) { return false; }
bool ClassSetProperty(NPObject*, NPIdentifier, const NPVariant*) { return false; }

// Class of the location objects: a method call goes to Invoke, and every property and method query
// answers false.
NPClass page_class = {
    3,                        // structVersion
    AllocatePageObject,       // allocate
    DeallocatePageObject,     // deallocate
    nullptr,                  // invalidate
    ClassFalse,               // hasMethod
    InvokePageObject,         // invoke
    ClassInvokeDefault,       // invokeDefault
    ClassFalse,               // hasProperty
    GetPagePropertyOfObject,  // getProperty
    ClassSetProperty,         // setProperty
    ClassFalse,               // removeProperty
    nullptr,                  // enumerate
    nullptr,                  // construct
};

// The host holds one reference to each, never released.
NPObject window_location = {&page_class, 1};
NPObject top_location = {&page_class, 1};

void DeallocatePageObject(NPObject* object) {
  // A plug-in that releases a page object once too often must not free static memory.
  if (object == &window_location || object == &top_location) return;
  std::free(object);
}

// A heap copy the plug-in frees with NPN_MemFree or NPN_ReleaseVariantValue.
char* HeapCopy(std::string_view text) {
  // One extra byte for the terminator: "ab" takes 3 bytes. The result is null if allocation fails.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  // memcpy is skipped for empty text, whose data pointer may be null.
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// UTF8Length excludes the terminator. On allocation failure result is left untouched and the call
// reports false.
bool SetStringResult(NPVariant* result, std::string_view text) {
  char* copy = HeapCopy(text);
  if (copy == nullptr) return false;
  result->type = kNPVariantString;
  result->value.stringValue = {copy, static_cast<uint32_t>(text.size())};
  return true;
}

// Reverses the cast in GetStringIdentifier. The result is empty when the table has no name for the
// value.
std::optional<std::string_view> IdentifierName(NPIdentifier id) {
  return GetIdentifierTable().Name(reinterpret_cast<uintptr_t>(id));
}

bool AllStrings(const NPVariant* args, uint32_t count) {
  if (args == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (args[i].type != kNPVariantString) return false;
  }
  return true;
}

NPIdentifier GetStringIdentifier(const NPUTF8* name) {
  if (name == nullptr) return nullptr;
  return reinterpret_cast<NPIdentifier>(GetIdentifierTable().Intern(name));
}

void GetStringIdentifiers(const NPUTF8**, int32_t, NPIdentifier*) {}
NPIdentifier GetIntIdentifier(int32_t) { return nullptr; }

bool IdentifierIsString(NPIdentifier id) { return IdentifierName(id).has_value(); }

// Each call returns a new copy that the caller must free, or null for an identifier without a
// name.
NPUTF8* UTF8FromIdentifier(NPIdentifier id) {
  std::optional<std::string_view> name = IdentifierName(id);
  return name ? HeapCopy(*name) : nullptr;
}

int32_t IntFromIdentifier(NPIdentifier) { return 0; }

NPObject* CreateObject(NPP npp, NPClass* a_class) {
  if (a_class == nullptr) return nullptr;  // an object without a class could never be released
  // A class without allocate gets a zeroed NPObject. Either way, the class and a count of 1 are
  // set here, overwriting what allocate left.
  NPObject* object = a_class->allocate != nullptr ? a_class->allocate(npp, a_class)
                                                  : static_cast<NPObject*>(std::calloc(1, sizeof(NPObject)));
  if (object == nullptr) return nullptr;
  object->_class = a_class;
  object->referenceCount = 1;
  return object;
}

NPObject* RetainObject(NPObject* object) {
  if (object != nullptr) ++object->referenceCount;
  return object;
}

void ReleaseObject(NPObject* object) {
  // A count already at 0 stays there rather than wrapping round and freeing the object again.
  if (object == nullptr || object->referenceCount == 0) return;
  // With a count of 2 the call only lowers it to 1. At 1 the object reaches 0 and is disposed of
  // below.
  if (--object->referenceCount > 0) return;
  NPClass* a_class = object->_class;
  if (a_class != nullptr && a_class->deallocate != nullptr) {
    // deallocate takes over freeing; invalidate and free run only when the class has no
    // deallocate.
    a_class->deallocate(object);
    return;
  }
  if (a_class != nullptr && a_class->invalidate != nullptr) a_class->invalidate(object);
  std::free(object);
}

bool Invoke(NPP, NPObject* object, NPIdentifier method, const NPVariant* args, uint32_t count,
            NPVariant* result) {
  // An unknown identifier gives an empty optional, which compares unequal to every name below.
  std::optional<std::string_view> name = IdentifierName(method);
  // ExternalInterface requests and script FSCommands are accepted and dropped: commands that matter
  // arrive as "fscmd%3A" requests.
  if (name == "__flash__request" && (count == 1 || count == 3) && AllStrings(args, count)) return true;
  if (name == "_DoFSCommand" && count == 2 && AllStrings(args, count)) return true;
  // On top.location only toString yields a value. Any other name reports success with result
  // untouched.
  if (object == &top_location) {
    if (name == "toString" && result != nullptr) return SetStringResult(result, kTopLocationText);
    return true;
  }
  // These getters work on any object, not only the page objects. Each returns a new reference that
  // the caller must release, and the static objects survive it through the guard in
  // DeallocatePageObject.
  NPObject* location = name == "__flash_getWindowLocation" ? &window_location
                       : name == "__flash_getTopLocation"  ? &top_location
                                                           : nullptr;
  if (location == nullptr || result == nullptr) return false;
  result->type = kNPVariantObject;
  result->value.objectValue = RetainObject(location);
  return true;
}

bool InvokePageObject(NPObject* object, NPIdentifier method, const NPVariant* args, uint32_t count,
                      NPVariant* result) {
  // The class's invoke slot carries no NPP; Invoke never reads it, so null is passed.
  return Invoke(nullptr, object, method, args, count, result);
}

bool InvokeDefault(NPP, NPObject*, const NPVariant*, uint32_t, NPVariant*) { return false; }

bool Evaluate(NPP, NPObject*, NPString* script, NPVariant* result) {
  if (script == nullptr || result == nullptr) return false;
  // A null pointer is allowed only with length 0, which then evaluates the empty text.
  if (script->UTF8Characters == nullptr && script->UTF8Length > 0) return false;
  std::string_view text = script->UTF8Length > 0
                              ? std::string_view(script->UTF8Characters, script->UTF8Length)
                              : std::string_view();
  ScriptAnswer answer = EvaluateScript(text);
  switch (answer.kind) {
    case ScriptAnswer::Kind::kFailed:
      return false;
    case ScriptAnswer::Kind::kVoid:
      result->type = kNPVariantVoid;
      return true;
    case ScriptAnswer::Kind::kString:
      return SetStringResult(result, answer.text);
  }
  // Reached only for a kind value outside the three cases.
  return false;
}

bool GetProperty(NPP, NPObject*, NPIdentifier, NPVariant*) { return false; }
bool SetProperty(NPP, NPObject*, NPIdentifier, const NPVariant*) { return false; }
bool PropertyFalse(NPP, NPObject*, NPIdentifier) { return false; }

void ReleaseVariantValue(NPVariant* variant) {
  if (variant == nullptr) return;
  // Strings are assumed to be malloc'd like HeapCopy's, so free matches their allocation.
  if (variant->type == kNPVariantString) {
    std::free(const_cast<NPUTF8*>(variant->value.stringValue.UTF8Characters));
  } else if (variant->type == kNPVariantObject) {
    ReleaseObject(variant->value.objectValue);
  } else {
    // Other kinds own nothing and keep their type. After a release the type is Void, so a second
    // release does nothing.
    return;
  }
  variant->type = kNPVariantVoid;
}

void SetException(NPObject*, const NPUTF8*) {}

}  // namespace

// Slots 1 to 21 are not touched here.
void FillScriptingSlots(NPNetscapeFuncs& table) {
  table.getstringidentifier = GetStringIdentifier;
  table.getstringidentifiers = GetStringIdentifiers;
  table.getintidentifier = GetIntIdentifier;
  table.identifierisstring = IdentifierIsString;
  table.utf8fromidentifier = UTF8FromIdentifier;
  table.intfromidentifier = IntFromIdentifier;
  table.createobject = CreateObject;
  table.retainobject = RetainObject;
  table.releaseobject = ReleaseObject;
  table.invoke = Invoke;
  table.invokeDefault = InvokeDefault;
  table.evaluate = Evaluate;
  table.getproperty = GetProperty;
  table.setproperty = SetProperty;
  table.removeproperty = PropertyFalse;
  table.hasproperty = PropertyFalse;
  table.hasmethod = PropertyFalse;
  table.releasevariantvalue = ReleaseVariantValue;
  table.setexception = SetException;
}

std::string JavascriptAnswer(NPP npp) {
  // 16 hex digits for a 64-bit address plus the terminator.
  char address[2 * sizeof(void*) + 1];
  // Upper case with no prefix or padding: an NPP at 0x55d0c0a1b2c0 gives
  // "55D0C0A1B2C0__flashplugin_unique__".
  std::snprintf(address, sizeof(address), "%llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(npp)));
  return std::string(address) + "__flashplugin_unique__";
}

}  // namespace lumiread
