#pragma once
// Opens a link (store page, privacy policy, mail) in the system's browser or handler app.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// A link we are willing to hand to the system: it starts with a scheme ("https:", "mailto:",
// "market:"...) and holds no control characters. Requiring the scheme also means it can never
// be taken for a command-line option by the handler that opens it.
bool IsOpenableUrl(std::string_view url);

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // False (and an error line in the log) for a link that is not openable or that the system
    // refused.
    bool OpenURL(std::string_view url);

  protected:
    // Called with links that passed IsOpenableUrl only.
    virtual bool Open(const std::string& url) = 0;
};

// Records the links instead of opening them; with `noOpener`, a desktop that has nothing to open
// links with.
class FakeUrlOpener final : public UrlOpener {
  public:
    std::vector<std::string> opened;
    bool noOpener = false;

  protected:
    bool Open(const std::string& url) override {
        if (noOpener) return false;
        opened.push_back(url);
        return true;
    }
};

}  // namespace eng
