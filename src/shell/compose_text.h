#pragma once
// The T command: a typed message. The destination is asked first unless it is given (a reply),
// then the text is typed in the paragraph editor and sent.

#include <string_view>

void ComposeText(std::string_view destination);
