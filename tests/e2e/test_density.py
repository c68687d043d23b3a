#!/usr/bin/env python3
"""Both windows at 96, 120, 144 and 192 dpi (LogPixels of the Wine prefix): every
size of the 96-dpi designs scaled by dpi / 96 to within a pixel, no text larger
than its box, the dialog's buttons spread as designed, the pictures drawn at
the size they are shown at; a move to a monitor of another density
(WM_DPICHANGED); and what the accessibility interface says of the controls.
One prefix per density serves every check made at it.

Set TERVALON_E2E_SCREENSHOTS to a folder to keep a picture of both windows at
each density there."""

import os
import unittest
from pathlib import Path

from harness import Scenario
from test_message_dialog import DIALOG, Probe

STATUS = "TervalonStatusWindow"
DENSITIES = (96, 120, 144, 192)

# Child-window ids: 100 + the row in the window's design.
LABEL1, LINIA1, LINIA2, LINIA3, LINIA4, PANEL1, GRADIENT_PANEL1, BUTTON1 = range(100, 108)
(D_GRADIENT_PANEL1, D_IMAGE1, D_GRADIENT_PANEL2, D_LABEL1, *_, BE1, BE2, BE3, BE4, D_ERO_TEXT) = range(100, 113)

# The status window's design, in 96-dpi pixels within the client area: (id, box),
# a width of None for a label as wide as its text.
STATUS_CLIENT = (377, 182)
STATUS_BOXES = {
    LABEL1: (8, 8, 361, 22), LINIA1: (24, 48, None, 16), LINIA2: (24, 64, None, 16),
    LINIA3: (24, 80, None, 16), LINIA4: (24, 96, None, 16), PANEL1: (0, 141, 377, 41),
    GRADIENT_PANEL1: (1, 142, 375, 39), BUTTON1: (144, 149, 81, 25),
}
# Fonts as designed: (face, character height at 96 dpi, bold).
STATUS_FONTS = {LABEL1: ("Arial", 16, True), LINIA1: ("Arial", 13, False), LINIA2: ("Arial", 13, False),
                LINIA3: ("Arial", 13, False), LINIA4: ("Arial", 13, True), BUTTON1: ("MS Sans Serif", 11, False)}

DIALOG_CLIENT = (339, 171)
DIALOG_BOXES = {D_GRADIENT_PANEL1: (0, 0, 339, 49), D_IMAGE1: (8, 8, 32, 32), D_GRADIENT_PANEL2: (0, 129, 339, 42),
                D_LABEL1: (48, 16, None, 16), D_ERO_TEXT: (8, 56, 321, 65)}
DIALOG_FONTS = {D_LABEL1: ("Arial", 13, True), D_ERO_TEXT: ("MS Sans Serif", 11, True),
                **{b: ("MS Sans Serif", 11, False) for b in (BE1, BE2, BE3, BE4)}}
LONG_TEXT = ("Versiunea instalata a programului Tervalon este mai noua decat cea din aceasta actualizare. "
             "Doriti totusi sa o inlocuiti?")
# Dialog calls (KIND:BUTTONS[:TITLE:TEXT]) and the design lefts of the buttons they show.
DIALOG_CALLS = [
    ("0:12", {BE3: 65, BE4: 203}),
    ("3:15", {BE1: 10, BE2: 93, BE3: 176, BE4: 259}),
    (f"3:11:Confirmare inlocuire versiune:{LONG_TEXT}", {BE1: 30, BE2: 133, BE3: 236}),
    ("2:4", {BE4: 134}),  # (342 - 73) / 2 truncated
]
WARNING_YELLOW = (255, 214, 0)  # the warning triangle, down to the picture's bottom rows


def scaled(value, dpi):
    return value * dpi / 96


def plain(caption):
    return caption.replace("&", "")


class DensityTest(unittest.TestCase):
    def assertScaled(self, box, design, dpi, what):
        """box within a pixel of the design box times dpi / 96 (a design width of None is not checked)."""
        for got, want, edge in zip(box, design, ("left", "top", "width", "height")):
            if want is not None:
                self.assertLessEqual(abs(got - scaled(want, dpi)), 1.0,
                                     f"{what}: {edge} {got}, design {want} at {dpi} dpi is {scaled(want, dpi)}")

    def assertTextFits(self, scenario, control, font, dpi, wrap=False):
        """The control's text, measured in its font at this density, fits in its box."""
        face, height, bold = font
        _, _, width, box_height = control.box("rect")
        text = plain(control["text"]) if control["class"] == "Button" else control["text"]
        extent = scenario.driver("measure", face, str(round(scaled(height, dpi))), "1" if bold else "0",
                                 str(width if wrap else 0), text)[0]
        what = f"\"{text}\" at {dpi} dpi: extent {extent['width']}x{extent['height']} in {width}x{box_height}"
        self.assertLessEqual(extent.number("width"), width, what)
        self.assertLessEqual(extent.number("height"), box_height, what)
        return extent

    def check_status_window(self, scenario, dump, dpi):
        self.assertScaled(dump.window.box("client"), STATUS_CLIENT, dpi, "status window client area")
        for control_id, design in STATUS_BOXES.items():
            self.assertScaled(dump.control(control_id).box("rect"), design, dpi, f"control {control_id}")
        for control_id, font in STATUS_FONTS.items():
            control = dump.control(control_id)
            if not control.flag("visible"):
                continue
            extent = self.assertTextFits(scenario, control, font, dpi)
            if STATUS_BOXES[control_id][2] is None:  # as wide as its text, in its font at this density
                self.assertLessEqual(abs(control.box("rect")[2] - extent.number("width")), 1, control["text"])

    def check_dialog(self, scenario, dump, dpi, lefts):
        self.assertScaled(dump.window.box("client"), DIALOG_CLIENT, dpi, "dialog client area")
        for control_id, design in DIALOG_BOXES.items():
            self.assertScaled(dump.control(control_id).box("rect"), design, dpi, f"dialog control {control_id}")
        for button in (BE1, BE2, BE3, BE4):
            control = dump.control(button)
            self.assertEqual(control.flag("visible"), button in lefts, control["text"])
            if button in lefts:  # spread in design units, then scaled
                self.assertScaled(control.box("rect"), (lefts[button], 138, 72, 25), dpi, control["text"])
        for control_id, font in DIALOG_FONTS.items():
            control = dump.control(control_id)
            if control.flag("visible"):
                self.assertTextFits(scenario, control, font, dpi, wrap=control_id == D_ERO_TEXT)

    def check_warning_picture(self, scenario, dump, dpi, keep):
        """The picture fills its scaled box: the triangle's base lies in the bottom rows."""
        left, top, width, height = dump.control(D_IMAGE1).box("rect")
        shot = scenario.screenshot(f"dialog-{dpi}.png")
        if keep:
            shot.save_crop(Path(keep) / f"message-dialog-{dpi}dpi.png", *dump.window.box("rect"))
        bottom = shot.colours(*dump.client_to_desktop(left, top + height * 7 // 8, width, height // 8))
        self.assertTrue(any(all(abs(a - b) <= 8 for a, b in zip(c, WARNING_YELLOW)) for c in bottom),
                        f"no warning yellow in the bottom eighth of the {width}x{height} picture at {dpi} dpi")

    def test_both_windows_at_each_density(self):
        keep = os.environ.get("TERVALON_E2E_SCREENSHOTS")
        for dpi in DENSITIES:
            with self.subTest(dpi=dpi), Scenario() as scenario:
                scenario.set_dpi(dpi)
                updater = scenario.start_updater()
                scenario.wait_window(STATUS, "Actualizare")
                dump = scenario.dump(STATUS)
                self.check_status_window(scenario, dump, dpi)
                if keep:
                    shot = scenario.screenshot(f"status-{dpi}.png")
                    shot.save_crop(Path(keep) / f"status-window-{dpi}dpi.png", *dump.window.box("rect"))
                scenario.press_key(STATUS, "RETURN")
                self.assertEqual(updater.wait(15), 0)

                probe = Probe(scenario, *(call for call, _ in DIALOG_CALLS))
                for index, (call, lefts) in enumerate(DIALOG_CALLS):
                    dump = probe.showing()
                    self.check_dialog(scenario, dump, dpi, lefts)
                    if index == 0:
                        self.check_warning_picture(scenario, dump, dpi, keep)
                    scenario.press_key(DIALOG, "ESCAPE")
                    probe.wait_results(index + 1)
                probe.finish(self, ["2"] * len(DIALOG_CALLS))

    @staticmethod
    def suggested_rect(window, design_client, dpi):
        """Where the system would put the window at `dpi`: its frame (this screen's) around the
        scaled client area."""
        _, _, width, height = window.box("rect")
        client_width, client_height = window.box("client")
        return (30, 20, round(scaled(design_client[0], dpi)) + width - client_width,
                round(scaled(design_client[1], dpi)) + height - client_height)

    def test_moved_to_a_monitor_of_another_density(self):
        with Scenario() as scenario:
            updater = scenario.start_updater()
            scenario.wait_window(STATUS, "Actualizare")
            suggested = self.suggested_rect(scenario.dump(STATUS).window, STATUS_CLIENT, 144)
            scenario.driver("dpi-changed", STATUS, "144", *map(str, suggested))
            dump = scenario.dump(STATUS)
            self.assertEqual(dump.window.box("rect"), suggested)
            self.check_status_window(scenario, dump, 144)
            scenario.press_key(STATUS, "RETURN")
            self.assertEqual(updater.wait(15), 0)

            # The dialog keeps its buttons' spreading through the move.
            probe = Probe(scenario, "0:12")
            suggested = self.suggested_rect(probe.showing().window, DIALOG_CLIENT, 192)
            scenario.driver("dpi-changed", DIALOG, "192", *map(str, suggested))
            dump = scenario.dump(DIALOG)
            self.assertEqual(dump.window.box("rect"), suggested)
            self.check_dialog(scenario, dump, 192, DIALOG_CALLS[0][1])
            scenario.press_key(DIALOG, "ESCAPE")
            probe.finish(self, ["2"])

    def test_accessibility_reads_labels_as_their_text_and_skips_hidden_ones(self):
        with Scenario() as scenario:
            updater = scenario.start_updater()
            scenario.wait_window(STATUS, "Actualizare")
            dump = scenario.dump(STATUS)
            said = {r.number("id"): r for r in scenario.driver("accessible", STATUS)}
            scenario.press_key(STATUS, "RETURN")
            self.assertEqual(updater.wait(15), 0)

        # Without an installation lines 1, 3 and 4 are hidden, line 2 says so.
        hidden = [LINIA1, LINIA3, LINIA4]
        for label in (LABEL1, LINIA1, LINIA2, LINIA3, LINIA4):
            control = dump.control(label)
            # The system's static control: static text, named by its text.
            self.assertEqual(control["class"], "Static")
            self.assertEqual(said[label]["name"], control["text"])
            self.assertEqual(said[label].flag("invisible"), label in hidden, control["text"])
        self.assertEqual(said[LINIA2]["name"], "Programul Tervalon nu este instalat!")
        button = dump.control(BUTTON1)
        self.assertEqual(button["class"], "Button")
        self.assertEqual(int(button["style"], 16) & 0xF, 0, "not a push button")  # BS_PUSHBUTTON
        self.assertEqual(said[BUTTON1]["name"], "OK")
        self.assertFalse(said[BUTTON1].flag("invisible"))


if __name__ == "__main__":
    unittest.main()
