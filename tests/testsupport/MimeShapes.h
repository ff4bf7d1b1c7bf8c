// Mails built from parts for the attachment tests (a part is its header lines and its body, a
// multipart its parts between delimiter lines), and Python's email package as an independent
// reader of what the program made of them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "util/CUtility.h"

namespace testsupport {

inline std::string Part(const std::string& header, const std::string& body)
{
    return header + "\r\n" + body;
}

inline std::string Multipart(const std::string& type, const std::string& boundary, const std::vector<std::string>& parts)
{
    std::string text = "Content-Type: " + type + "; boundary=\"" + boundary + "\"\r\n\r\n";
    for (const std::string& part : parts)
        text += "--" + boundary + "\r\n" + part + "\r\n";
    return text + "--" + boundary + "--\r\n";
}

// Base64 in lines of 76 characters, each ended with CR LF.
inline std::string Base64Lines(const std::string& bytes)
{
    std::string lines = CUtility::Base64Encode(bytes, 0).bytes;
    if (!lines.ends_with("\r\n"))
        lines += "\r\n";
    return lines;
}

// The parts of the mail in `path` as Python's email package walks them, one line each: the
// content type, the file name and the number of defects found.
inline std::string PythonMimeView(const std::filesystem::path& path)
{
    const std::string command =
        "/usr/bin/python3 -c \"import email,sys,email.policy\n"
        "m=email.message_from_binary_file(open(sys.argv[1],'rb'),policy=email.policy.compat32)\n"
        "for p in m.walk():\n"
        "  print(p.get_content_type(), p.get_filename() or '', len(p.defects))\n"
        "\" '" + path.string() + "'";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = ::pclose(pipe);
    return status == 0 ? output : "python failed: " + output;
}

}  // namespace testsupport
