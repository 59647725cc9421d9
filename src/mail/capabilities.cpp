#include "mail/capabilities.h"

#include <algorithm>

#include "platform/text.h"

namespace {

std::string upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(UpperCp1252(static_cast<unsigned char>(c)));
  return upper;
}

// "KEYWORD param param": the words at blanks; nothing when the line holds no keyword.
void addCapability(std::string_view line, Capabilities& capabilities) {
  if (capabilities.size() >= MaxCapabilities) return;
  Capability capability;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    std::string word = upper(line.substr(start, end - start));
    if (capability.keyword.empty()) {
      capability.keyword = std::move(word);
    } else {
      capability.parameters.push_back(std::move(word));
    }
    at = end;
  }
  if (!capability.keyword.empty()) capabilities.push_back(std::move(capability));
}

}  // namespace

Capabilities CapabilitiesFromEhlo(const std::vector<std::string>& reply) {
  Capabilities capabilities;
  for (std::size_t i = 1; i < reply.size(); ++i) {
    const std::string_view line = reply[i];
    if (line.size() > 4 && line.starts_with("250") && (line[3] == '-' || line[3] == ' ')) {
      addCapability(line.substr(4), capabilities);
    }
  }
  return capabilities;
}

Capabilities CapabilitiesFromCapa(const std::vector<std::string>& lines) {
  Capabilities capabilities;
  for (const std::string& line : lines) addCapability(line, capabilities);
  return capabilities;
}

const Capability* CapabilitiesFind(const Capabilities& capabilities, std::string_view keyword) {
  for (const Capability& capability : capabilities) {
    if (EqualIgnoringCase(capability.keyword, keyword)) return &capability;
  }
  return nullptr;
}

bool CapabilitiesHave(const Capabilities& capabilities, std::string_view keyword) {
  return CapabilitiesFind(capabilities, keyword) != nullptr;
}

bool CapabilitiesHaveParameter(const Capabilities& capabilities, std::string_view keyword,
                               std::string_view parameter) {
  const Capability* capability = CapabilitiesFind(capabilities, keyword);
  return capability != nullptr &&
         std::any_of(capability->parameters.begin(), capability->parameters.end(),
                     [parameter](const std::string& given) { return EqualIgnoringCase(given, parameter); });
}
