#pragma once
// The data-entry form: a column of labelled fields edited one after the other with the line
// editor; the values are written back into the caller's variables when the form ends.

#include <cstdint>
#include <string>
#include <string_view>

constexpr int FormMaxFields = 200;

// Starts an empty form whose first field stands on the cursor row.
void FormBegin();
// The fields below hold references to the caller's variables until FormRun returns. Fields past
// FormMaxFields are ignored.
void FormAddText(std::string_view soundKey, std::string_view label, std::string& variable,
                 int maxLength);
void FormAddInteger(std::string_view soundKey, std::string_view label, int& variable);
void FormAddYesNo(std::string_view soundKey, std::string_view label, bool& variable);
// Runs the form, stores the values and returns the key that ended it (Esc, Page Up, Page Down).
std::uint8_t FormRun();
// Width of the column that holds the labels (28 until changed).
void FormSetLabelWidth(int width);
