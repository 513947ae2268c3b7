# Shared by the build scripts: the repository root and a sensible job count.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${TONEFOLD_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$repo_root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Worktrees and clean clones share cached objects: paths are hashed relative to the build folder.
export CCACHE_NOHASHDIR=1
