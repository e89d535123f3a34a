/** @file
 * Union-find over nodes 0..n-1 with path compression.
 */
#pragma once

#include <vector>

namespace foundation
{

class DisjointSet
{
public:
    explicit DisjointSet(int nodeCount = 0) { Reset(nodeCount); }

    /// The root of `x`'s set; shortens the path on the way.
    int find(int x);
    /// Joins the sets of `root1` and `root2`, the root of the first becoming the parent;
    /// false when they are one set already. (`union` is a C++ keyword.)
    bool Union(int root1, int root2);
    /// Number of sets.
    int size() const { return treeCount; }
    /// `nodeCount` nodes, each its own set.
    void Reset(int nodeCount);

private:
    /// Per node: below 0 for a root, otherwise the parent's index.
    std::vector<int> s;
    int treeCount = 0;
};

} // namespace foundation
