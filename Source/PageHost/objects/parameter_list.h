#pragma once

// Named values of a request: the query string's and the form body's
// parameters, and the server variables. A name may carry several values,
// kept in the order they arrived; names compare without regard to ASCII
// letter case and keep the spelling of their first occurrence.
//
// Immutable once built, so the collection objects a page hands out share
// one list; used by the one worker thread running the page.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Automation/text.h"

namespace arbora::host {

struct Parameter {
  automation::String name;
  std::vector<automation::String> values;  // at least one
};

// The values of `parameter` joined by ", ", as a name's single text reads.
automation::String JoinValues(const Parameter& parameter);

class ParameterList {
 public:
  // The parameters of `encoded`, a query string or a form body in the
  // application/x-www-form-urlencoded form: segments between "&" (empty
  // ones skipped), each a name and a value split at the first "=" (a
  // segment without one is a name with an empty value), both decoded with
  // DecodeFormComponent. Linear in the length of `encoded`.
  static ParameterList Parse(std::string_view encoded);

  // Appends `value` to the values of `name`, adding the name if new.
  void Add(automation::String name, automation::String value);

  // The number of distinct names.
  size_t size() const { return parameters_.size(); }
  // REQUIRES: index < size(). In order of first occurrence.
  const Parameter& at(size_t index) const { return parameters_[index]; }
  // The parameter called `name`, or null.
  const Parameter* Find(automation::StringView name) const;
  // Its index, or nullopt.
  std::optional<size_t> IndexOf(automation::StringView name) const;

 private:
  std::vector<Parameter> parameters_;
  // Keyed by the ASCII-folded name; every index of parameters_ once.
  std::unordered_map<automation::String, size_t> index_;
};

// One name or value of a query string or form body, decoded: "+" is a
// space, %XX a byte, and the bytes are read as UTF-8 (invalid sequences
// become U+FFFD); %uXXXX is that UTF-16 code unit. A "%" that starts
// neither form stands for itself.
automation::String DecodeFormComponent(std::string_view encoded);

}  // namespace arbora::host
