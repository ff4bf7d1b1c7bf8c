/*
 * Turns a variable's bytes into report text by walking its DWARF type with libdw. WriteValue
 * starts at depth 3 and first tries WriteUserDefinedType, which recurses through DataMembers for
 * structures, classes and unions. Any member with no members of its own falls back to
 * WriteBasicTypeValue, which handles pointers through WritePointer, arrays by their element type,
 * and base and enumeration types through Encoding and WriteNumbers. Every read of the process goes
 * through ValueBytes, so an unreadable address gives "Error displaying symbol" in place of a
 * value. Fixed caps bound the depth, the member count, the bytes shown and the pointed text.
 */
#include "crashreport/DwarfTypeWriter.h"

#include <dwarf.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace crashreport {

namespace {

// Deeper nesting is cut: the members of a member of a member ... are rarely what a crash needs.
constexpr int kMaxDepth = 3 + 8;
// Members taken per type; DataMembers stops collecting once this count is reached.
constexpr std::size_t kMaxMembers = 1024;
// Bytes of one basic value that are read and shown; a longer array is cut to its first 4096 bytes,
// so an int array shows at most 1024 values.
constexpr std::size_t kMaxValueBytes = 4096;
constexpr std::size_t kMaxPointedText = 256;

bool IsUserDefined(int tag)
{
    return tag == DW_TAG_structure_type || tag == DW_TAG_class_type || tag == DW_TAG_union_type;
}

bool IsPointer(int tag)
{
    return tag == DW_TAG_pointer_type || tag == DW_TAG_reference_type || tag == DW_TAG_rvalue_reference_type;
}

// True only when the attribute exists, reads as a flag and is set; a missing or malformed
// attribute counts as unset.
bool HasFlag(Dwarf_Die* die, unsigned name)
{
    Dwarf_Attribute attr;
    bool flag = false;
    return dwarf_attr(die, name, &attr) != nullptr && dwarf_formflag(&attr, &flag) == 0 && flag;
}

// Declared ahead because IsEmptyBase and DataMembers call each other along a chain of base
// classes.
std::vector<Dwarf_Die> DataMembers(Dwarf_Die* type);

// A base class without data (an allocator, a tag type) has nothing to show.
bool IsEmptyBase(Dwarf_Die* inheritance)
{
    Dwarf_Die base;
    // A base whose type cannot be found is treated as empty, so it is dropped from the member
    // list.
    return !TypeOf(inheritance, base) || DataMembers(&base).empty();
}

// Data members and base classes with data; static members and bit fields (no plain byte
// offset) are left out.
std::vector<Dwarf_Die> DataMembers(Dwarf_Die* type)
{
    std::vector<Dwarf_Die> members;
    Dwarf_Die child;
    // A type that is not a structure, class or union, or one with no children, has no members; the
    // empty list tells WriteUserDefinedType to fall back to a basic value.
    if (!IsUserDefined(dwarf_tag(type)) || dwarf_child(type, &child) != 0)
        return members;
    do {
        const int tag = dwarf_tag(&child);
        // Declarations and external members are static members and hold no bytes in the object;
        // bit fields are skipped because MemberOffset only gives a whole byte offset.
        if ((tag == DW_TAG_member || tag == DW_TAG_inheritance) && !HasFlag(&child, DW_AT_declaration) &&
            !HasFlag(&child, DW_AT_external) && !dwarf_hasattr(&child, DW_AT_bit_size) &&
            (tag != DW_TAG_inheritance || !IsEmptyBase(&child)))
            members.push_back(child);
    } while (members.size() < kMaxMembers && dwarf_siblingof(&child, &child) == 0);
    return members;
}

std::uint64_t MemberOffset(Dwarf_Die* member)
{
    Dwarf_Attribute attr;
    Dwarf_Word offset = 0;
    // Only a constant DW_AT_data_member_location is read; dwarf_formudata fails for an expression
    // form, and the member is then read at offset 0.
    if (dwarf_attr(member, DW_AT_data_member_location, &attr) != nullptr && dwarf_formudata(&attr, &offset) == 0)
        return offset;
    return 0;  // a union's members, or a location expression this walk does not evaluate
}

void Append(std::string& out, const char* format, auto... values)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, format, values...);
    // snprintf returns the length it wanted, so a longer result is cut to the 63 characters that
    // fit: a 70-character text adds 63, and a failed format adds nothing.
    if (length > 0)
        out.append(text, static_cast<std::size_t>(length) < sizeof text ? static_cast<std::size_t>(length) : sizeof text - 1);
}

void AppendTabs(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }

// Text bytes up to the first NUL; control characters as '.', so no line can be forged.
void AppendText(std::string& out, const unsigned char* bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length && bytes[i] != 0; ++i)
        out.push_back(bytes[i] < 0x20 || bytes[i] == 0x7F ? '.' : static_cast<char>(bytes[i]));
}

int Encoding(Dwarf_Die* type)
{
    Dwarf_Attribute attr;
    Dwarf_Word encoding = 0;
    // An enumeration is shown as its underlying integer type; without one it is taken as signed.
    if (dwarf_tag(type) == DW_TAG_enumeration_type) {
        Dwarf_Die underlying;
        return TypeOf(type, underlying) ? Encoding(&underlying) : DW_ATE_signed;
    }
    // Only base types carry an encoding; anything else gives 0, which callers print as "No Type".
    if (dwarf_tag(type) != DW_TAG_base_type || dwarf_attr(type, DW_AT_encoding, &attr) == nullptr ||
        dwarf_formudata(&attr, &encoding) != 0)
        return 0;
    return static_cast<int>(encoding);
}

template <class Number>
void AppendNumbers(std::string& out, const char* label, const unsigned char* bytes, std::size_t length, const char* format)
{
    // The count is in whole elements, and trailing bytes short of one element are not shown: 10
    // bytes of 32-bit ints print "len: 2" and two values.
    Append(out, label, static_cast<int>(length / sizeof(Number)));
    for (std::size_t at = 0; at + sizeof(Number) <= length; at += sizeof(Number)) {
        Number value;
        // memcpy because the bytes carry no alignment for Number.
        std::memcpy(&value, bytes + at, sizeof value);
        Append(out, format, value);
    }
}

struct IntegerTexts {
    const char* label16;
    const char* label32;
    const char* label64;
    const char* format32;  // 16-bit values are promoted to the same format
    const char* format64;
};

// Labels take the element count; 16-bit values are promoted to int in the varargs call, so the
// 32-bit formats fit them.
constexpr IntegerTexts kSignedIntegers{"short, len: %d, value(s): ", "int, len: %d, value(s): ",
                                       "long, len: %d, value(s): ", "%d ", "%" PRId64 " "};
constexpr IntegerTexts kUnsignedIntegers{"WORD, len: %d, value(s): ", "unsigned int, len: %d, value(s): ",
                                         "unsigned long, len: %d, value(s): ", "%u ", "%" PRIu64 " "};

template <class Integer16, class Integer32, class Integer64>
void WriteIntegers(std::string& out, const IntegerTexts& texts, std::uint64_t elementSize, const unsigned char* bytes,
                   std::size_t length)
{
    // The element size picks the integer width; a 1-byte integer not encoded as a char, or any
    // other size, prints "Unknown Type".
    if (elementSize == 2)
        AppendNumbers<Integer16>(out, texts.label16, bytes, length, texts.format32);
    else if (elementSize == 4)
        AppendNumbers<Integer32>(out, texts.label32, bytes, length, texts.format32);
    else if (elementSize == 8)
        AppendNumbers<Integer64>(out, texts.label64, bytes, length, texts.format64);
    else
        out += "Unknown Type";
}

// The basic value of `length` bytes of elements of `elementSize` bytes each.
void WriteNumbers(std::string& out, int encoding, std::uint64_t elementSize, const unsigned char* bytes, std::size_t length)
{
    switch (encoding) {
    // Characters are shown as text up to the first NUL, while len gives the bytes read, not the
    // text's length.
    case DW_ATE_signed_char:
    case DW_ATE_unsigned_char:
        Append(out, "char, len: %d, value(s): ", static_cast<int>(length));
        AppendText(out, bytes, length);
        return;
    case DW_ATE_signed:
        WriteIntegers<std::int16_t, std::int32_t, std::int64_t>(out, kSignedIntegers, elementSize, bytes, length);
        return;
    case DW_ATE_unsigned:
        WriteIntegers<std::uint16_t, std::uint32_t, std::uint64_t>(out, kUnsignedIntegers, elementSize, bytes, length);
        return;
    case DW_ATE_float:
        // The width is chosen by the total length: 4 bytes print a float, 8 a double, and anything
        // else prints raw hex, e.g. 16 bytes give 16 hex pairs.
        if (length == 4) {
            float value;
            std::memcpy(&value, bytes, sizeof value);
            Append(out, "float, Value: %f", static_cast<double>(value));
        } else if (length == 8) {
            double value;
            std::memcpy(&value, bytes, sizeof value);
            Append(out, "double, Value: %lf", value);
        } else {
            Append(out, "btFloat, len (bytes): %d, value(s): ", static_cast<int>(length));
            for (std::size_t i = 0; i < length; ++i)
                Append(out, "%02X ", bytes[i]);
        }
        return;
    default:
        out += "Unknown Type";
    }
}

// A pointer's value; for a char pointer also the text it points to, as far as it is readable.
void WritePointer(std::string& out, Dwarf_Die* type, const ValueBytes& bytes)
{
    std::uint64_t pointer = 0;
    // A pointer whose 8 bytes cannot be read gives the error text and no value.
    if (!bytes.Read(0, &pointer, sizeof pointer)) {
        out += "Error displaying symbol";
        return;
    }
    Append(out, "pointer, Value: 0x%" PRIX64, pointer);
    Dwarf_Die target;
    // Text is followed only for a non-null pointer whose target, peeled of typedefs and qualifiers
    // by TypeOf, has a char encoding.
    const int encoding = TypeOf(type, target) ? Encoding(&target) : 0;
    if (pointer == 0 || (encoding != DW_ATE_signed_char && encoding != DW_ATE_unsigned_char))
        return;
    // Read in small steps: the text may end just before an unreadable page.
    const ValueBytes pointed = bytes.Follow(pointer);
    // Zero-filled so any byte not read stays 0; at most 256 bytes are shown, even when no NUL
    // comes.
    unsigned char text[kMaxPointedText] = {};
    std::size_t length = 0;
    // Stops at the first NUL, at the first byte that cannot be read, or after 256 bytes; the bytes
    // read so far are still shown.
    while (length < sizeof text && pointed.Read(length, text + length, 1) && text[length] != 0)
        ++length;
    out += ", \"";
    AppendText(out, text, length);
    out += "\"";
}

}  // namespace

const char* NameOf(Dwarf_Die* die)
{
    Dwarf_Attribute attr;
    // dwarf_attr_integrate follows DW_AT_abstract_origin and DW_AT_specification, so an inlined or
    // out-of-line definition gets its declaration's name; the result is nullptr when there is no
    // name.
    return dwarf_attr_integrate(die, DW_AT_name, &attr) != nullptr ? dwarf_formstring(&attr) : nullptr;
}

bool TypeOf(Dwarf_Die* die, Dwarf_Die& type)
{
    Dwarf_Attribute attr;
    Dwarf_Die named;
    if (dwarf_attr_integrate(die, DW_AT_type, &attr) == nullptr || dwarf_formref_die(&attr, &named) == nullptr)
        return false;
    // dwarf_peel_type strips typedefs and cv qualifiers; the result is also false when the DIE has
    // no type, as for a void pointer's target.
    return dwarf_peel_type(&named, &type) == 0;
}

std::uint64_t TypeSize(Dwarf_Die* type)
{
    // Pointers and references count as 8 bytes, the width WritePointer reads.
    if (IsPointer(dwarf_tag(type)))
        return sizeof(std::uint64_t);
    Dwarf_Word size = 0;
    // 0 when libdw cannot size the type, which WriteBasicTypeValue reports as an error.
    return dwarf_aggregate_size(type, &size) == 0 ? size : 0;
}

bool WriteUserDefinedType(std::string& out, Dwarf_Die* die, const ValueBytes& bytes, int depth)
{
    const int tag = dwarf_tag(die);
    const bool isMember = tag == DW_TAG_member || tag == DW_TAG_inheritance;
    Dwarf_Die type = *die;
    // For a member or base class the type is the one it refers to; for a type DIE it is the DIE
    // itself.
    if (isMember && !TypeOf(die, type))
        return false;
    // A member is named by its own name, a base class by its class, a variable's type by its name.
    const char* name = tag == DW_TAG_member ? NameOf(die) : IsUserDefined(dwarf_tag(&type)) ? NameOf(&type) : nullptr;
    if (name != nullptr)
        out.append(" ").append(name);
    const std::vector<Dwarf_Die> members = DataMembers(&type);
    if (members.empty())
        return false;
    // With kMaxDepth 11 and WriteValue starting at 3, eight levels of nested members are walked;
    // deeper than that, only the name is written, and true stops the caller from adding a basic
    // value.
    if (depth >= kMaxDepth)
        return true;
    // For struct S {int a; int b;} at depth 3, the output is " S", a line break and 3 tabs, " a,
    // int, len: 1, value(s): 5 ", a line break and 3 tabs, then " b, ...". The members of a member
    // nest one tab deeper.
    out += "\r\n";
    AppendTabs(out, depth);
    for (std::size_t i = 0; i < members.size(); ++i) {
        Dwarf_Die member = members[i];
        // Each member's bytes start at its offset inside the parent's bytes.
        const ValueBytes memberBytes = bytes.At(MemberOffset(&member));
        // A member with no members of its own returns false after writing its name, so ", " and
        // its basic value follow it.
        if (!WriteUserDefinedType(out, &member, memberBytes, depth + 1)) {
            Dwarf_Die memberType;
            out += ", ";
            if (TypeOf(&member, memberType))
                WriteBasicTypeValue(out, &memberType, TypeSize(&memberType), memberBytes);
            else
                out += "No Type";
        }
        if (i + 1 < members.size()) {
            out += "\r\n";
            AppendTabs(out, depth);
        }
    }
    return true;
}

void WriteBasicTypeValue(std::string& out, Dwarf_Die* type, std::uint64_t length, const ValueBytes& bytes)
{
    const int tag = dwarf_tag(type);
    if (IsPointer(tag)) {
        WritePointer(out, type, bytes);
        return;
    }
    // For an array the encoding and element size come from the element type, while length stays
    // the whole array: int[3] gives 12 bytes in elements of 4 and prints "len: 3".
    Dwarf_Die element = *type;
    if (tag == DW_TAG_array_type && !TypeOf(type, element)) {
        out += "No Type";
        return;
    }
    const int encoding = Encoding(&element);
    if (encoding == 0) {
        out += "No Type";
        return;
    }
    const std::uint64_t elementSize = TypeSize(&element);
    unsigned char value[kMaxValueBytes];
    const std::size_t readable = length < sizeof value ? static_cast<std::size_t>(length) : sizeof value;
    // A zero length, an unsized element type or an unreadable address all print the error text.
    if (readable == 0 || elementSize == 0 || !bytes.Read(0, value, readable)) {
        out += "Error displaying symbol";
        return;
    }
    WriteNumbers(out, encoding, elementSize, value, readable);
}

void WriteValue(std::string& out, Dwarf_Die* type, const ValueBytes& bytes)
{
    // Depth 3 indents a variable's top-level members by three tabs under its report line.
    if (WriteUserDefinedType(out, type, bytes, 3))
        return;
    out += ", ";
    WriteBasicTypeValue(out, type, TypeSize(type), bytes);
}

}  // namespace crashreport
