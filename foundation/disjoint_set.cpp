/*
 * Keeps disjoint sets as parent links in one vector, where find flattens the paths it walks and
 * Union links one root under another.
 */
#include "foundation/disjoint_set.h"

#include <algorithm>

namespace foundation
{

int DisjointSet::find(int x)
{
    int root = x;
    // The checked access rejects a bad x with std::out_of_range before the unchecked accesses
    // below.
    while (s.at(static_cast<std::size_t>(root)) >= 0)
        root = s[static_cast<std::size_t>(root)];
    while (x != root)
    {
        // The old parent is read before its link is overwritten; otherwise the walk would jump to
        // the root and leave the nodes between uncompressed.
        const int parent = s[static_cast<std::size_t>(x)];
        s[static_cast<std::size_t>(x)] = root;
        x = parent;
    }
    return root;
}

bool DisjointSet::Union(int root1, int root2)
{
    const int a = find(root1);
    const int b = find(root2);
    if (a == b)
        return false;
    s[static_cast<std::size_t>(b)] = a;
    --treeCount;
    return true;
}

void DisjointSet::Reset(int nodeCount)
{
    nodeCount = std::max(nodeCount, 0);
    s.assign(static_cast<std::size_t>(nodeCount), -1);
    treeCount = nodeCount;
}

} // namespace foundation
