#include "maint/messages.h"

#include "common/text.h"

namespace orven {

void Messages::failure(std::string_view file, std::string_view what, const Status& why,
                       std::string_view advice) {
  std::string text(what);
  text += ": ";
  text += why.text();
  if (!advice.empty()) {
    text += "; ";
    text += advice;
  }
  note(file, text);
}

void Messages::note(std::string_view file, std::string_view text) {
  std::string out = "orvenmnt: ";
  out += file;
  out += ": ";
  out += text;
  line(std::move(out));
}

void Messages::line(std::string text) {
  text += '\n';
  // Standard error is the last resort: a failure to write it has nowhere to go.
  static_cast<void>(err_.write(text.data(), text.size()));
}

std::string with_thousands(std::uint64_t n) {
  return std::string(format_thousands(n).view());
}

std::string count_of(std::uint64_t n, std::string_view singular, std::string_view plural) {
  std::string text = with_thousands(n);
  text += ' ';
  text += n == 1 ? singular : plural;
  return text;
}

}  // namespace orven
