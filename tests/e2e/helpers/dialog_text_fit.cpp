// dialog-text-fit.exe: measures every caption of the settings dialog in one language with the
// font the dialog uses for it, at 96 and 144 DPI, against the room its control gives, and the
// line about an unusable parameter file for every reason against its room on the title strip.
//
//   dialog-text-fit <path of Tavrin.scr> ja|en
//
// The texts are Tavrin.scr's own resources (loaded as data). Prints one line per text:
//   <dpi> <fits|OVER> <text width> <room> <control>/<index> "<text as UTF-8>"
// and ends with status 1 when any English text does not fit (Japanese lines are for the record:
// their font under Wine is a stand-in), 2 when the program cannot be read.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/win32/gdi_raii.h"
#include "platform/win32/settings_dialog/dialog_text.h"
#include "platform/win32/settings_dialog/param_file_notice.h"
#include "platform/win32/ui_text.h"
#include "settings_dialog/dialog_layout.h"
#include "settings_dialog/dialog_logic.h"
#include "tests/support/dialog_controls.h"

namespace {

using namespace tavrin::dialog;
using tavrin::win32::UiLanguage;
namespace win = tavrin::win32::dialog;

constexpr int kButtonEdge = 2;  // the raised edge of an owner-drawn button, each side

int Width(HDC dc, const std::wstring& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// The room a caption has, and where its ink is measured from, for a centred button caption: the
// blanks around the words move them, and a cut edge takes the lower three quarters of its
// width at the height of the text.
struct Fit {
  int used, room;
};
Fit ButtonFit(HDC dc, const ControlRow& row, const std::wstring& text, int dpi) {
  const int w = ScaleForDpi(row.w, dpi);
  const size_t first = text.find_first_not_of(L' '), last = text.find_last_not_of(L' ');
  if (first == std::wstring::npos) return {0, w};
  const int whole = Width(dc, text);
  const int leading = Width(dc, text.substr(0, first));
  const int ink = Width(dc, text.substr(first, last - first + 1));
  const int inkLeft = (w - whole) / 2 + leading;
  const int cut = ScaleForDpi(kButtonDiagonalInset, dpi) * 3 / 4;
  const int left = row.shape == ButtonShape::LeftDiagonal ? cut : kButtonEdge;
  const int right = w - (row.shape == ButtonShape::RightDiagonal ? cut : kButtonEdge);
  // Fits when the ink lies between the two limits: then it is measured as its own width against
  // the width between them, else as that width plus how far it sticks out.
  const int over = std::max(left - inkLeft, inkLeft + ink - right);
  return over > 0 ? Fit{right - left + over, right - left} : Fit{ink, right - left};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: dialog-text-fit <Tavrin.scr> ja|en\n");
    return 2;
  }
  const UiLanguage language = std::string(argv[2]) == "ja" ? UiLanguage::Japanese : UiLanguage::English;
  HMODULE program = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!program) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  const HINSTANCE texts = program;
  const win::FontChoice face = language == UiLanguage::Japanese ? win::PickJapaneseFont() : win::InterfaceFont();
  std::printf("font %s\n", win::Utf8(face.face).c_str());
  const tavrin::win32::WindowDcGuard screen(nullptr);
  int over = 0;
  for (int dpi : {96, 144}) {
    const tavrin::win32::UniqueFont font = win::MakeFont(face, kLabelHeight, dpi, false);
    tavrin::win32::SelectGuard use(screen.get(), font.get());
    auto report = [&](const ControlRow& row, const std::wstring& text, Fit fit) {
      const bool fits = fit.used <= fit.room;
      if (!fits) ++over;
      std::printf("%d %s %d %d %d/%d \"%s\"\n", dpi, fits ? "fits" : "OVER", fit.used, fit.room, static_cast<int>(row.id),
                  row.index, win::Utf8(text).c_str());
    };
    for (const ControlRow& row : ControlTable()) {
      if (row.textId == 0) continue;
      const std::wstring text = tavrin::win32::LoadUiString(texts, static_cast<UINT>(row.textId), language);
      if (row.kind == ControlKind::Button) {
        report(row, text, ButtonFit(screen.get(), row, text, dpi));
      } else if (row.kind != ControlKind::AutoLabel) {  // labels sized to their text always fit
        report(row, text, Fit{Width(screen.get(), text), ScaleForDpi(row.w, dpi)});
      }
    }
    const ControlRow& notice = *FindControl(ControlId::ParamFileNotice);
    using tavrin::ParamFileFault;
    for (auto fault : {ParamFileFault::Missing, ParamFileFault::Unreadable, ParamFileFault::TooShort,
                       ParamFileFault::PaletteTooSmall, ParamFileFault::PaletteTooLarge,
                       ParamFileFault::BandHeightTooSmall, ParamFileFault::FilterListTooLong}) {
      const std::wstring text = win::ParamFileNotice(texts, language, fault, L"Tavrin.fs1");
      report(notice, text, Fit{Width(screen.get(), text), ScaleForDpi(notice.w, dpi)});
    }
  }
  std::fflush(stdout);
  FreeLibrary(program);
  return language == UiLanguage::English && over > 0 ? 1 : 0;
}
