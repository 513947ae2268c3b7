/*
 * Holds the built-in layouts as XML text and a plain table of starting widgets. The texts stay
 * unparsed in the program until presetElement turns one entry of the list into an element tree,
 * stripped of what a preset should not carry over. Both lists are built once, on first use, and
 * handed out by reference, so callers share them and cannot change them. Each parsed tree, by
 * contrast, is new and belongs to the caller.
 */
#include "canvas/FactoryLayouts.h"

#include "platform/XmlText.h"

#include <cstring>

namespace FactoryLayouts
{
namespace
{
// The XML declaration follows the opening bracket directly, because XML allows it only at the very
// start of a document. The keyboard covers the full 12 columns and ends at the grid's last row:
// 6.028 + 1.972 = 8.
const char* const wideLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<TonefoldLayout schemaVersion="1" cols="12" rows="8" width="1265" height="821" winX="61" winY="97"
    themeMode="0" accentColour="4294925147" canvasBgColour="0" canvasBgImage="" canvasBgFit="0"
    canvasBgDim="0.699999988079071" vizColorMap="1" noteFont="" uiSize="1" canvasGutter="0"
    sourceMode="1" pluginMode="1" internalInstrument="cp80" aspectRatio="0.0">
  <Widget type="chordName" gx="2.948344230651855" gy="0.3388960063457489" gw="6.103311061859131"
          gh="1.232349157333374" font="IBM Plex Sans" glow="1" glowAmount="1.0" midiDeviceId="" midiDeviceName=""
          chordLabelMode="0"/>
  <Widget type="circleOfFifths" gx="3.806622505187988" gy="1.643132209777832" gw="4.386754989624023"
          gh="4.189987182617188" font="" glow="1" glowAmount="1.0" midiDeviceId="" midiDeviceName=""
          cofHighlightRoot="0"/>
  <Widget type="keyboard" gx="0.0" gy="6.028241157531738" gw="12.0" gh="1.971758723258972" font=""
          glow="1" glowAmount="1.0" midiDeviceId="" midiDeviceName="" kbLow="21" kbHigh="108"
          kbStyle="Console Light" kbShowSustain="1" kbShowNoteNames="1" kbNoteLabelMode="0" kbShowOctaves="1"/>
  <Widget type="musicStaff" gx="0.2463576048612595" gy="2.403080940246582" gw="3.433112621307373"
          gh="3.204107761383057" font="" glow="1" glowAmount="1.0" midiDeviceId="" midiDeviceName=""
          keyIndex="0" staffFont="Bravura"/>
</TonefoldLayout>
)";

// The panels abut, so moving one means moving its neighbours. In the left column, spectrum ends
// where spectrogram starts (1.364 + 5.455 = 6.818), spectrogram where oscilloscope starts
// (11.591), and the last ends at 15, level with the stereometer. The column's right edge, 1.116 +
// 6.698 = 7.814, is the stereometer's left.
const char* const meterLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<TonefoldLayout schemaVersion="1" cols="20" rows="20" width="1290" height="842" themeMode="0"
    accentColour="4294925147" canvasBgColour="0" canvasBgImage="" canvasBgFit="0"
    canvasBgDim="0.6000000238418579" vizColorMap="1" noteFont="" uiSize="1" canvasGutter="0"
    sourceMode="2" pluginMode="1" internalInstrument="wurlitzer" aspectRatio="0.0">
  <Widget type="keyboard" gx="0.0" gy="16.0" gw="20.0" gh="4.0" font="" glow="1" glowAmount="1.0"
          midiDeviceId="" midiDeviceName="" kbLow="21" kbHigh="108" kbStyle="Console Light"
          kbShowSustain="1" kbShowNoteNames="1" kbNoteLabelMode="0" kbShowOctaves="1"/>
  <Widget type="spectrum" gx="1.116279125213623" gy="1.363636374473572" gw="6.69767427444458"
          gh="5.454545497894287" font="" glow="1" glowAmount="1.0" midiDeviceId="" midiDeviceName=""
          autoFFT="1" fftOrder="11" scale="0" showNote="1" colorMap="1"/>
  <Widget type="oscilloscope" gx="1.116279125213623" gy="11.59090900421143" gw="6.69767427444458"
          gh="3.409090757369995" font="" glow="1" glowAmount="1.0" midiDeviceId="" midiDeviceName=""
          timeMs="20.0" trigger="1" colorMode="2"/>
  <Widget type="spectrogram" gx="1.116279125213623" gy="6.81818151473999" gw="6.69767427444458"
          gh="4.772727012634277" font="" glow="1" glowAmount="1.0" midiDeviceId="" midiDeviceName=""
          reassign="1" smoothAlpha="0.75" autoFft="1" fftOrder="11" tilt="3.0" colorMap="1"/>
  <Widget type="stereometer" gx="7.813953399658203" gy="1.363636374473572" gw="10.79069805145264"
          gh="13.63636302947998" font="" glow="1" glowAmount="1.0" midiDeviceId="" midiDeviceName=""
          mode="0" style="0" dotMode="2"/>
</TonefoldLayout>
)";

// The one layout here with a locked shape: its aspectRatio of 0.5625 is 9:16, whereas 0.0 in the
// others means no lock. The keyboard is cut to 37 keys, 48 to 84, to suit the narrow width.
const char* const mobileLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<TonefoldLayout schemaVersion="1" cols="20" rows="20" width="513" height="916" themeMode="0"
    accentColour="4294967295" canvasBgColour="0" canvasBgImage="" canvasBgFit="0"
    canvasBgDim="0.6000000238418579" vizColorMap="1" noteFont="" uiSize="1" canvasGutter="0"
    sourceMode="2" pluginMode="1" internalInstrument="wurlitzer" aspectRatio="0.5625">
  <Widget type="chordName" gx="2.012072324752808" gy="2.080443859100342" gw="16.0160961151123"
          gh="2.99583911895752" font="IBM Plex Sans" glow="1" glowAmount="1.0" midiDeviceId=""
          midiDeviceName="" chordLabelMode="0"/>
  <Widget type="keyboard" gx="0.0" gy="13.95284366607666" gw="20.0" gh="2.99583911895752" font=""
          glow="1" glowAmount="1.0" midiDeviceId="" midiDeviceName="" kbLow="48" kbHigh="84"
          kbStyle="Graphite" kbShowSustain="0" kbShowNoteNames="0" kbNoteLabelMode="0" kbShowOctaves="0"/>
  <Widget type="circleOfFifths" gx="3.742454767227173" gy="5.076282978057861" gw="12.55533218383789"
          gh="8.266297340393066" font="" glow="1" glowAmount="1.0" midiDeviceId="" midiDeviceName=""
          cofHighlightRoot="0"/>
</TonefoldLayout>
)";

// Differs from the others in its themeMode of 1, in glow being off for each widget, and in the
// label mode 2 on keyboard, chord name and note pills. The pills end at the right edge of the
// grid: 7.994 + 4.006 = 12.
const char* const teachingLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<TonefoldLayout schemaVersion="1" cols="12" rows="8" width="1263" height="821" themeMode="1"
    accentColour="4284189951" canvasBgColour="0" canvasBgImage="" canvasBgFit="0"
    canvasBgDim="0.699999988079071" vizColorMap="1" noteFont="IBM Plex Mono" uiSize="1"
    canvasGutter="0" sourceMode="2" pluginMode="1" internalInstrument="cp80" aspectRatio="0.0">
  <Widget type="keyboard" gx="0.0" gy="6.280596733093262" gw="12.0" gh="1.719403028488159" font=""
          glow="0" glowAmount="1.0" midiDeviceId="" midiDeviceName="" kbLow="21" kbHigh="108"
          kbStyle="Console Light" kbShowSustain="1" kbShowNoteNames="1" kbNoteLabelMode="2" kbShowOctaves="1"/>
  <Widget type="circleOfFifths" gx="4.00288200378418" gy="2.0" gw="4.00288200378418" gh="4.0" font=""
          glow="0" glowAmount="1.0" midiDeviceId="" midiDeviceName="" cofHighlightRoot="0"/>
  <Widget type="chordName" gx="3.259150743484497" gy="0.5850746035575867" gw="5.481698036193848"
          gh="1.146268606185913" font="IBM Plex Sans" glow="0" glowAmount="1.0" midiDeviceId=""
          midiDeviceName="" chordLabelMode="2"/>
  <Widget type="musicStaff" gx="0.3976945281028748" gy="2.433333396911621" gw="3.536023139953613"
          gh="3.133333444595337" font="" glow="0" glowAmount="1.0" midiDeviceId="" midiDeviceName=""
          keyIndex="0"/>
  <Widget type="notePills" gx="7.994143486022949" gy="3.725373029708862" gw="4.005856513977051"
          gh="0.5731343030929565" font="" glow="0" glowAmount="1.0" midiDeviceId="" midiDeviceName=""
          notePillsAlign="0" notePillsLabel="2"/>
</TonefoldLayout>
)";
} // namespace

// The entries hold bare pointers to string literals, which last as long as the program, so copying
// a Layout is cheap and needs no ownership.
const std::vector<Layout>& all()
{
    // The header's defaultPresetName repeats the first name here; renaming one without the other
    // would leave the default pointing at no built-in layout.
    static const std::vector<Layout> layouts {
        { "Wide Layout", wideLayout },
        { "Meter Layout", meterLayout },
        { "Mobile Layout", mobileLayout },
        { "Teaching Layout", teachingLayout },
    };

    return layouts;
}

// Parses afresh on each call, so the caller may alter the result without touching the built-in
// text. The layout's xml must be a null-terminated string and not null, since its length is
// measured with strlen.
std::unique_ptr<juce::XmlElement> presetElement (const Layout& layout)
{
    auto element = platform::parseXmlText (layout.xml, std::strlen (layout.xml));

    // Leave before the attribute loop, which would otherwise use a null element.
    if (element == nullptr)
        return {};

    // Only the root loses these; a widget keeps its own glowAmount. Removing an attribute that is
    // absent does nothing, so one list serves all layouts, although winX and winY stand only in
    // the wide one. With sourceMode and pluginMode gone, readLayoutLook leaves the current modes
    // alone.
    for (const auto* key : { "winX", "winY", "glowEnabled", "globalFont", "glowAmount", "canvasBgImage",
                             "canvasBgFit", "canvasBgDim", "sourceMode", "pluginMode", "noteNames" })
        element->removeAttribute (key);

    // Runs backwards because removing a child shifts the later ones down. With four children i
    // goes 3, 2, 1, 0; with none the first decrement gives -1 and the loop ends. The true argument
    // deletes the removed child.
    for (int i = element->getNumChildElements(); --i >= 0;)
        if (element->getChildElement (i)->getTagName().equalsIgnoreCase ("Audio"))
            element->removeChildElement (element->getChildElement (i), true);

    return element;
}

// Positions are in cells of a 12 x 8 grid and must be rescaled for any other grid size.
const std::vector<DefaultWidget>& defaultWidgets()
{
    // No two of these overlap. The strip and the pills start at column 4, where the circle ends,
    // and reach column 12; the keyboard closes the grid at 6.5 + 1.5 = 8.
    static const std::vector<DefaultWidget> widgets {
        { "keyBadge", 0.0f, 0.0f, 2.0f, 1.0f },
        { "chordName", 3.0f, 0.0f, 6.0f, 2.0f },
        { "circleOfFifths", 0.0f, 2.0f, 4.0f, 4.0f },
        { "chromaticStrip", 4.0f, 3.0f, 8.0f, 1.0f },
        { "notePills", 4.0f, 4.0f, 8.0f, 1.0f },
        { "keyboard", 0.0f, 6.5f, 12.0f, 1.5f },
    };

    return widgets;
}
} // namespace FactoryLayouts
