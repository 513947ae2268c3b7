#include "widgets/music/KeyboardStyle.h"

const std::vector<KeyboardStyle>& keyboardStyles()
{
    static const std::vector<KeyboardStyle> styles {
        { "Console Light", 0xFFFFFFFF, 0xFFDDDDE1, 0xFF2C2C30, 0xFF121215, 0xFF6A6A70, 0xFF0A0A0C, 0.6f, 2.5f, 2.0f, 0, 0, 0.16f, 1.0f },
        { "Mono",          0xFFFFFFFF, 0xFFDDDDE1, 0xFF1F1F22, 0xFF1F1F22, 0xFF6A6A70, 0xFF0A0A0C, 0.6f, 2.5f, 2.0f, 0, 0, 0.16f, 1.0f },
        { "Classic Ivory", 0xFFFDFBF2, 0xFFE8E2CF, 0xFF2A2622, 0xFF0E0B08, 0xFF8A7F66, 0xFF0A0A0C, 0.6f, 2.5f, 2.0f, 0, 0, 0.16f, 1.0f },
        { "Graphite",      0xFF3C3C42, 0xFF232328, 0xFF101013, 0xFF050506, 0xFF9A9AA4, 0xFF0A0A0C, 0.8f, 1.5f, 1.5f, 0, 0, 0.16f, 1.0f },
        { "Flat Mono",     0xFFEDEDED, 0xFFEDEDED, 0xFF1A1A1A, 0xFF1A1A1A, 0xFF777777, 0xFF000000, 1.0f, 1.0f, 1.0f, 0, 0, 0.16f, 1.0f },
        // Transparent but for the octave labels: only what is played shows, over whatever lies behind.
        { "Neon",          0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x99FFFFFF, 0x00000000, 0.75f, 2.0f, 2.0f, 1, 0, 0.16f, 1.0f },
    };

    return styles;
}

KeyboardStyle findKeyboardStyle (const juce::String& name)
{
    for (const auto& style : keyboardStyles())
        if (style.name == name)
            return style;

    return keyboardStyles().front();
}
