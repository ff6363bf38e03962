#include "session/book_session.h"

#include <utility>

namespace lumiread {

BookSession::BookSession(BookSource& book, NavigationHost& host, AnswerClock clock)
    : book_(book),
      host_(host),
      navigation_(contents_, book_, host_),
      sound_(book_, host_),
      answers_(std::move(clock)),
      addresses_(contents_, navigation_, sound_, host_, answers_, page_.exchange) {}

bool BookSession::LoadContents(ContentTreeSink* sink) { return contents_.Load(book_, sink); }

bool BookSession::OpenFirstPage(const std::u16string& goto_path, const std::u16string& start_link) {
  if (goto_path.empty()) {
    navigation_.OpenStartPage(start_link);
    return true;
  }
  return navigation_.FindByTitlePath(goto_path) != nullptr;
}

PageServices BookSession::PageServicesFor(VfsArchive& archive, const SettingsStore& user_config,
                                          const CommandLine& command_line, PageView& view, PageFrame& frame,
                                          std::string run_folder) {
  return PageServices{archive,     book_, user_config, command_line, contents_,
                      navigation_, host_, view,        frame,        std::move(run_folder)};
}

}  // namespace lumiread
