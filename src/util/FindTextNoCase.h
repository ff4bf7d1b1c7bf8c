// Case-insensitive searches in 8-bit and UTF-8 texts: ASCII letters match without regard to
// case, every other byte only itself, so a multibyte character is never matched in part.
// Positions are byte offsets; npos means not found. Pure functions, any thread.
#pragma once

#include <string_view>

// Position of the first occurrence of `needle` in `haystack`; 0 for an empty needle.
size_t FindTextNoCase(std::string_view needle, std::string_view haystack);

// As FindTextNoCase, but npos for an empty haystack.
size_t SearchTextNoCase(std::string_view haystack, std::string_view needle);

// Position of the first occurrence of `pattern` in `text`; npos for an empty text. An empty
// pattern matches at the start of a non-empty text.
size_t FindWideTextNoCase(std::string_view text, std::string_view pattern);
