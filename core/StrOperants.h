// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The value check of the variable operation.
#include <string>

namespace core {

// valuefitstype: whether value can be given to a variable of the type name.
// "Char": exactly one character. "Float": digits with at most one point (empty is fine).
// "Short": digits only (empty is fine). Any other type name, "String" among them: true.
// Type names match exactly, letter case included; no sign is accepted.
bool valuefitstype(const std::string& value, const std::string& type);

} // namespace core
