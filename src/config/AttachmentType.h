// AttachmentType: a file type of the attachment lists as admins write it, in the GOOD and BAD
// entries of the spam-lists file and in the console's Blacklist and Whitelist. Both read a
// written type through ReadAttachmentType, so the file and the console take the same types.
// A value; pure function, any thread.
#pragma once

#include <string>
#include <string_view>

struct AttachmentType {
    // The type as the lists keep it: the written text trimmed, without its leading dots and one
    // leading "*.", lower-cased (".PDF", "*.pdf" and " pdf" are "pdf"). Kept also where it is no
    // type, so that the entry can be shown and mended.
    std::string type;
    // Empty where `type` is a type: letters of any script, digits, '-', '_' or '+', at least one.
    // Otherwise what is wrong, said as how to mend it ("a type is the text after the last dot of
    // a file name, such as gz").
    std::string fault;

    bool IsType() const { return fault.empty(); }
};

AttachmentType ReadAttachmentType(std::string_view written);
