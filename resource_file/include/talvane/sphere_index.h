#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace talvane {

struct Sphere {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double radius = 0.0;
};

// Spheres in space, found by how close they come. Each radius class (radii above 2^(k-1) up to
// 2^k) has a grid of cells twice its largest radius, so that a few giant spheres cost a few
// cells rather than stretching the cells of every small one. Within a class the spheres lie
// sorted by cell, and within a cell by id, in one array, so that a search reads a few runs of
// memory instead of chasing a link per sphere, and one among the ids below a given one stops
// where they end; spheres inserted since the last sort are linked until the next one, which
// comes when a class has doubled or on settle(). A sphere takes 24 bytes and one slot of its
// class's table (4 to 8 bytes). Values that a float does not hold exactly are kept aside as
// doubles, so every answer is that of the exact values.
class SphereIndex {
public:
    // The caller's name for a sphere, given back by every search.
    using Id = std::uint64_t;

    // When spheres are sorted into their cells: each time a radius class has doubled, so that
    // searches between insertions stay fast; or only on settle(), for filling the index in
    // one go before searching it (until then the spheres not yet sorted are searched one by
    // one).
    enum class Sorting { WhenDoubled, OnSettle };

    explicit SphereIndex(Sorting sorting = Sorting::WhenDoubled);
    ~SphereIndex();
    SphereIndex(SphereIndex&&) noexcept;
    SphereIndex& operator=(SphereIndex&&) noexcept;

    // Stores the sphere. A centre that is not finite has no place in a grid, nor has a NaN
    // radius: such a sphere is not stored and false says so, as it does once a radius class
    // holds 2^32 - 2 spheres.
    bool insert(const Sphere& sphere, Id id);

    // Sorts every sphere inserted so far into its cell: searches are fastest after it. For
    // many insertions followed by many searches.
    void settle();

    // Which stored spheres a search looks among, by their radius class against the query's:
    // a large sphere's search among much smaller ones costs a cell of theirs for every few
    // units of its radius, unless those classes are laid along their curves
    // (orderForLargerQueries), which SmallerClasses then searches.
    enum class Among { All, OwnClass, OwnClassAndLarger, LargerClasses, SmallerClasses };

    // Lays the spheres of each radius class below the largest along a curve through their
    // cells (Morton order: every cube of cells whose side is a power of two is a run of it), so
    // that a search from a larger sphere among them (Among::SmallerClasses) looks only into
    // the cubes within its reach: it costs about the spheres it comes near, not a cell of theirs
    // for every few units of its radius. For a settled index; 4 bytes a sphere of those
    // classes, until the index changes.
    void orderForLargerQueries();

    // Calls found for each stored sphere that overlaps this one: the distance between the
    // centres is less than the sum of the radii. Each once, in no particular order.
    void forEachOverlapping(const Sphere& sphere,
                            const std::function<void(Id, const Sphere&)>& found,
                            Among among = Among::All) const;
    // The same among the stored spheres whose id is below the given one: with ids in the order
    // of insertion, the earlier spheres, so that each overlapping pair is found once.
    void forEachOverlappingBefore(const Sphere& sphere, Id before,
                                  const std::function<void(Id, const Sphere&)>& found,
                                  Among among = Among::All) const;

    // The same until found returns true; whether it did.
    bool findOverlapping(const Sphere& sphere, const std::function<bool(Id, const Sphere&)>& found,
                         Among among = Among::All) const;

    // Whether a stored sphere other than the one of this id overlaps this sphere; the search
    // stops at the first found, so it costs little however crowded the space around.
    bool overlapsAnother(const Sphere& sphere, Id self, Among among = Among::All) const;
    // How many stored spheres overlap this sphere (those with an id below *before, if given),
    // counted up to most and no further.
    std::uint64_t countOverlapping(const Sphere& sphere, const Id* before, std::uint64_t most,
                                   Among among = Among::All) const;

    // Whether a stored sphere comes closer than gap to this one, surface to surface: the
    // distance between the centres is less than the two radii and the gap. False for a centre
    // that is not finite or a NaN radius or gap.
    bool anyWithin(double x, double y, double z, double radius, double gap) const;

    // Calls found for every stored sphere, in the order they lie in memory: neighbours in space
    // follow each other, so that searching around each in turn reads memory that is at hand.
    void forEachStored(const std::function<void(Id, const Sphere&)>& found) const;
    // The same for one of parts slices of the stored spheres, together every sphere once: the
    // searches are const, so slices may be searched around on threads of their own.
    void forEachStoredIn(std::size_t part, std::size_t parts,
                         const std::function<void(Id, const Sphere&)>& found) const;

    // Calls found with the spheres of each cell, by id (found may reorder them), for one of parts
    // slices of the cells (a few cells may come as one): spheres with one centre and radius
    // always come together. For a settled index only.
    void forEachCellIn(std::size_t part, std::size_t parts,
                       const std::function<void(std::vector<std::pair<Id, Sphere>>&)>& found) const;

    // Calls overlapping with the id of each sphere of one of parts slices of the cells of an
    // index (fastest settled) that overlaps another of its own radius class, and with some of those
    // of the other slices (each such sphere is called for at least once over all the parts, some
    // more than once, from any of them at once). A sphere of a cell of few tests the spheres of
    // the cells after its own only, each pair once, so that most spheres' searches cost half
    // the cells; one of a crowded cell searches all around and stops at the first it meets.
    void forEachOverlappingInClassIn(std::size_t part, std::size_t parts,
                                     const std::function<void(Id)>& overlapping) const;

    // Takes out every stored sphere for which drop holds; the rest stay sorted.
    void eraseIf(const std::function<bool(Id)>& drop);

    std::size_t size() const;

private:
    struct Stored;
    struct Level;

    Sphere sphereOf(const Stored& stored) const;
    Level& levelFor(double radius);
    void sortLevel(Level& level);
    // The steps of sortLevel: the slots' offsets, counted on `parts` threads; the spheres of
    // slots [first, last) swapped into their runs of 2^shift slots; and each slot's by id.
    std::vector<std::uint32_t> countSlots(const Level& level, std::size_t slots,
                                          std::size_t parts) const;
    void placeBySlot(Level& level, const std::vector<std::uint32_t>& offsets, std::size_t first,
                     std::size_t last, unsigned shift) const;
    static void sortSlotsById(Level& level, const std::vector<std::uint32_t>& offsets,
                              std::size_t first, std::size_t last);
    void gatherPoints();
    // Ids at or above *before are passed over; all are searched without it.
    template <class Hit>
    bool visit(const Sphere& query, double gap, const Id* before, Hit&& hit,
               Among among = Among::All) const;
    template <class Hit>
    bool visitLevel(const Level& level, const Sphere& query, double gap, const Id* before,
                    Hit& hit) const;
    template <class Hit>
    bool visitAlongCurve(const Level& level, const Sphere& query, double gap, const Id* before,
                         Hit& hit) const;
    // The searches of forEachOverlappingInClassIn: of a level not settled, each sphere on its
    // own; of a settled one, sphere i of the few of its slot [begin, end) among the cells within
    // reach of it.
    void forEachOverlappingUnsettled(const Level& level, std::size_t part, std::size_t parts,
                                     const std::function<void(Id)>& overlapping) const;
    void testAmongFew(const Level& level, std::uint32_t i, std::uint32_t begin, std::uint32_t end,
                      const Sphere& a, double reach,
                      const std::function<void(Id)>& overlapping) const;
    void orderAlongCurve(Level& level);
    void findExtent(Level& level, std::size_t parts) const;

    Sorting m_sorting;
    // The spheres whose values a float does not hold exactly; never moved.
    std::vector<Sphere> m_exact;
    std::vector<Level> m_levels; // by radius class, smallest first
};

} // namespace talvane
