# The source folders as layers, lowest first. A file may include headers of its own layer and of
# lower ones only; the "layers" test checks every include of the sources and of their tests.
set (TONEFOLD_LAYERS
    "platform theory log"
    "ui engine analysis instruments"
    "capture"
    "processor"
    "canvas"
    "widgets widgets/music widgets/analysis"
    "editor options diagnostics"
    "app plugin tools")

# Every folder of every layer, in layer order.
set (TONEFOLD_LAYER_FOLDERS)
foreach (layer IN LISTS TONEFOLD_LAYERS)
    string (REPLACE " " ";" layer_folders "${layer}")
    list (APPEND TONEFOLD_LAYER_FOLDERS ${layer_folders})
endforeach()
