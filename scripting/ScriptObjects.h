// Helpers of the script classes: registering a class with private
// properties, and reading and writing an object's properties in the scope
// of its class.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "scripting/host/ZendApi.h"

// Text properties default to "", integer properties to 0; all private.
zend_class_entry* RegisterScriptClass(const char* name, const zend_function_entry* methods,
                                      std::initializer_list<std::string_view> texts,
                                      std::initializer_list<std::string_view> integers);

// An object of the class with its properties set; one reference.
void MakeScriptObject(zval* target, zend_class_entry* type);
void SetTextProperty(zend_class_entry* type, zval* object, std::string_view name, std::string_view value);
void SetLongProperty(zend_class_entry* type, zval* object, std::string_view name, zend_long value);

// A copy of the property; "" when it holds no string.
std::string TextProperty(zend_class_entry* type, zval* object, std::string_view name);
// The property's value, copied into the method's result.
void ReturnProperty(zend_class_entry* type, zval* object, std::string_view name, zval* result);

// A method without parameters returning its class's property.
#define SCRIPT_GETTER(cls, method, property)                               \
    ZEND_METHOD(cls, method)                                               \
    {                                                                      \
        ZEND_PARSE_PARAMETERS_NONE();                                      \
        ReturnProperty(cls##Class, ZEND_THIS, property, return_value);     \
    }

// Parameter lists: none, and one named value.
ZEND_BEGIN_ARG_INFO_EX(arginfo_script_none, 0, 0, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_script_text, 0, 0, 1)
    ZEND_ARG_INFO(0, text)
ZEND_END_ARG_INFO()
