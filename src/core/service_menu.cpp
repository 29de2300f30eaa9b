/*
 * Defines three nested menus as tables for RunMenu: the service menu leads to the alignment menu,
 * which leads to the automatic alignments. The radio is identified on the step from service to
 * alignment, so the screens further down rely on that identification. Each action receives the bar
 * of the menu it was started from and can restore it on return.
 */
#include "core/service_menu.h"

#include "alignment/alignment_screens.h"
#include "core/menu_runner.h"
#include "core/menus.h"
#include "help/help_topics.h"
#include "help/help_viewer.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"
#include "ui/popups.h"

namespace {

constexpr PopupNumber kNotSupportedPopup{56};

// The bar goes unused; the parameter is there to fit MenuChoice::action.
void ShowNotSupported(MenuBarNumber) { ShowPopupMessage(kNotSupportedPopup, PopupContinue); }

// The automatic alignments: the alignment menu's bar has no free key, so its
// one key for them opens a menu of its own, on every menu's rules.
constexpr MenuChoice kAutoAlignChoices[] = {
    {KeyF2, TextId::menu_auto_align_f2, AutoLowPortScreen},
    {KeyF3, TextId::menu_auto_align_f3, AutoRssiScreen},
    {KeyF4, TextId::menu_auto_align_f4, AutoBatteryScreen},
    {KeyF5, TextId::menu_auto_align_f5, AutoAllScreen},
};

// With no fillPage, keys F2 to F9 without a choice show their bare lines, here F6 to F9.
constexpr Menu kAutoAlignMenu = {TextId::menu_auto_align_path, kAutoAlignBar, kAutoAlignHelpTopic,
                                 TextId::menu_auto_align_title, nullptr, kAutoAlignChoices,
                                 TextId::menu_auto_align_f10, true};

// Gives RunMenu the one-argument form that a choice's action needs.
void AutoAlignMenu(MenuBarNumber bar) { RunMenu(kAutoAlignMenu, bar); }

// The alignment screens; a screen this build does not have tells so.
constexpr MenuChoice kAlignmentChoices[] = {
    {KeyF2, TextId::menu_alignment_f2, RssiScreen},
    {KeyF3, TextId::menu_alignment_f3, ShowNotSupported},
    {KeyF4, TextId::menu_alignment_f4, LowPortScreen},
    {KeyF5, TextId::menu_alignment_f5, ShowNotSupported},
    {KeyF6, TextId::menu_alignment_f6, AutoAlignMenu},
    {KeyF7, TextId::menu_alignment_f7, ShowNotSupported},
    {KeyF8, TextId::menu_alignment_f8, BenchTestScreen},
    {KeyF9, TextId::menu_alignment_f9, BatteryThresholdScreen},
};

constexpr Menu kAlignmentMenu = {TextId::menu_alignment_path, kAlignmentBar, kAlignmentHelpTopic,
                                 TextId::menu_alignment_title, nullptr, kAlignmentChoices,
                                 TextId::menu_alignment_f10, true};

// Identifies the radio on every opening; if that fails, the alignment menu is not run and the
// service menu goes on.
void OpenAlignment(MenuBarNumber bar) { IdentifyThenRunMenu(AlignmentMenu, bar); }

constexpr MenuChoice kServiceChoices[] = {
    {KeyF2, TextId::menu_service_f2, OpenAlignment},
};

constexpr Menu kServiceMenu = {TextId::menu_service_path, kServiceBar, kServiceHelpTopic, TextId::menu_service_title,
                               nullptr, kServiceChoices, TextId::menu_service_f10, true};

}  // namespace

// Does not identify the radio itself, so a caller must have done so, as OpenAlignment does.
void AlignmentMenu(MenuBarNumber callerBar) { RunMenu(kAlignmentMenu, callerBar); }

void ServiceMenu(MenuBarNumber callerBar) { RunMenu(kServiceMenu, callerBar); }
