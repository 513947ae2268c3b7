/*
 * Feeds the definitions to a list box and applies the row buttons to them in place. Refreshing a
 * row binds its four callbacks to its current index. The toggles and the deletion change the
 * vector and then go through listChanged, which updates the list box before it tells the owner;
 * editing just passes the index on.
 */
#include "options/ChordDefListModel.h"

int ChordDefListModel::getNumRows()
{
    return definitions == nullptr ? 0 : (int) definitions->size();
}

bool ChordDefListModel::holds (int row) const
{
    return definitions != nullptr && row >= 0 && row < (int) definitions->size();
}

juce::Component* ChordDefListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (! holds (row))
    {
        // The list box gives up ownership of the old component here, so it has to be deleted when
        // the row no longer exists.
        delete existing;
        return nullptr;
    }

    auto* rowComponent = dynamic_cast<ChordDefRowComponent*> (existing);

    if (rowComponent == nullptr)
    {
        delete existing;
        rowComponent = new ChordDefRowComponent();
    }

    // Bound again on every refresh, because a reused component may have served another index
    // before.
    rowComponent->onToggleOn = [this, row] { toggleOn (row); };
    rowComponent->onToggleScope = [this, row] { toggleScope (row); };
    rowComponent->onEdit = [this, row] { editRow (row); };
    rowComponent->onDelete = [this, row] { deleteRow (row); };
    rowComponent->setDefinition ((*definitions)[(size_t) row]);

    // Every row keeps room for the widest texts of the list, so the keyboards line up.
    int widest = 0;

    for (const auto& definition : *definitions)
        widest = juce::jmax (widest, ChordDefRowComponent::textWidthFor (definition));

    rowComponent->setTextRoom (widest);
    return rowComponent;
}

void ChordDefListModel::listChanged()
{
    if (listBox != nullptr)
        listBox->updateContent();

    if (onListChanged != nullptr)
        onListChanged();
}

void ChordDefListModel::toggleOn (int row)
{
    if (! holds (row))
        return;

    auto& list = *definitions;
    auto& definition = list[(size_t) row];
    // Switching off leaves the other rows alone. If rows 0 and 3 share a mask and 0 is on,
    // switching 3 on turns 0 off, but switching 3 off again does not bring 0 back.
    definition.on = ! definition.on;

    // One definition in force per shape.
    if (definition.on)
        for (size_t i = 0; i < list.size(); ++i)
            if ((int) i != row && list[i].mask == definition.mask)
                list[i].on = false;

    listChanged();
}

void ChordDefListModel::toggleScope (int row)
{
    if (! holds (row))
        return;

    auto& definition = (*definitions)[(size_t) row];
    definition.session = ! definition.session;
    listChanged();
}

void ChordDefListModel::editRow (int row)
{
    if (holds (row) && onEditRow != nullptr)
        onEditRow (row);
}

void ChordDefListModel::deleteRow (int row)
{
    if (! holds (row))
        return;

    definitions->erase (definitions->begin() + row);
    listChanged();
}
