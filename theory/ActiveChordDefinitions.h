#pragma once

#include "theory/ChordDefinition.h"

#include <optional>

/** The process-wide list of the user's chord definitions in force. It is replaced whole and
    handed out as an immutable shared list, so a reader keeps a consistent list for as long as it
    holds it, whichever thread replaces it meanwhile. */
std::shared_ptr<const ChordDefinitionList> activeChordDefinitions();

/** Normalises every entry, installs the list and increments the generation. */
void setActiveChordDefinitions (ChordDefinitionList list);

/** Incremented by every replacement; the frame timer compares it to rebuild the shown chord. */
int chordDefinitionsGeneration();

/** The first switched-on definition whose mask is that of the notes; none for a mask of 0. */
std::optional<ChordDefinition> findActiveChordDefinition (const std::vector<int>& notes);

/** Every definition of the notes' mask, on or off, in list order. */
ChordDefinitionList findChordDefinitionsForNotes (const std::vector<int>& notes);

/** Relabels the reading with the active definition of the notes' shape; false when there is none. */
bool applyChordDefinition (ChordReading& reading, const std::vector<int>& notes);
