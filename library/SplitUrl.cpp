/*
 * Clears all six outputs, lower-cases the link and drops an optional "url:" prefix. It then cuts
 * at "://" for the scheme and at the first "/", "?" or "#" for the host part. A "user[:password]@"
 * prefix and a ":port" suffix are split off that host part. Only a non-empty host yields 1.
 */
#include "SplitUrl.h"

#include "TextUtil.h"

int SplitUrl(const char* link, std::string& scheme, std::string& user, std::string& password,
             std::string& host, std::string& port, std::string& path) {
  scheme.clear();
  user.clear();
  password.clear();
  host.clear();
  port.clear();
  path.clear();
  // A null link is read as "", which fails at the "://" search and returns 0.
  std::string text = ToLower(link ? link : "");
  if (text.compare(0, 4, "url:") == 0) text.erase(0, 4);

  size_t marker = text.find("://");
  if (marker == std::string::npos) return 0;
  scheme = text.substr(0, marker);
  std::string rest = text.substr(marker + 3);

  // The host part ends at the path, the query or the fragment, as the
  // transfer controls read it: a "/" inside a query names no host.
  size_t end = rest.find_first_of("/?#");
  if (end == std::string::npos) return 0;
  path = rest.substr(rest[end] == '/' ? end + 1 : end);
  std::string hostPart = rest.substr(0, end);

  size_t at = hostPart.find('@');
  if (at != std::string::npos) {
    std::string userInfo = hostPart.substr(0, at);
    size_t colon = userInfo.find(':');
    user = userInfo.substr(0, colon);
    // "u@h" gives user "u" and an empty password. Only the first "@" ends the user part.
    if (colon != std::string::npos) password = userInfo.substr(colon + 1);
    hostPart.erase(0, at + 1);
  }

  size_t colon = hostPart.find(':');
  if (colon != std::string::npos) {
    host = hostPart.substr(0, colon);
    port = hostPart.substr(colon + 1);
  } else {
    host = hostPart;
    // The default is "80" whatever the scheme is.
    port = "80";
  }
  return host.empty() ? 0 : 1;
}
