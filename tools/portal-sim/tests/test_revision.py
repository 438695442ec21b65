"""A revision: which houses change, and which documents show each kind of change."""

import unittest

from sim.dataset import DataSet
from sim.houses import HouseMaker, dumps


class RevisionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.before = DataSet(seed=1, big_count=1000, demo_count=600)
        cls.after = DataSet(seed=1, big_count=1000, demo_count=600, revision=1)
        cls.r = next(g for g in cls.after.regions if g.kind == "thousand").index
        cls.old, cls.new = HouseMaker(cls.before), HouseMaker(cls.after)

    def documents(self, maker, i):
        return {"item": dumps(maker.item(self.r, i)), "card": dumps(maker.card(self.r, i)),
                "passport": dumps(maker.passport(self.r, i)), "map": maker.map_text(self.r, i)}

    def test_each_kind_changes_only_its_own_document(self):
        # What each kind of change shows in, besides the guid that a replaced house changes.
        shown = {None: set(), "card": {"card"}, "passport": {"passport"}, "map": {"map"},
                 "coordinates": {"map"}, "search": {"item"}}
        seen = {}
        for i in range(self.after.regions[self.r].houses):
            fate = self.after.revision.fate(self.r, i)
            seen[fate] = seen.get(fate, 0) + 1
            if fate == "replaced":
                self.assertNotEqual(self.after.house_guid(self.r, i),
                                    self.before.house_guid(self.r, i))
                continue
            old, new = self.documents(self.old, i), self.documents(self.new, i)
            differ = {name for name in old if old[name] != new[name]}
            self.assertEqual(differ, shown[fate], "house %d (%s)" % (i, fate))
        for fate in ("replaced", "card", "passport", "coordinates", "search"):
            self.assertGreater(seen.get(fate, 0), 0, fate)

    def test_a_search_change_shows_in_the_floor_count_alone(self):
        changed = [i for i in range(self.after.regions[self.r].houses)
                   if self.after.revision.fate(self.r, i) == "search"]
        for i in changed:
            old, new = self.old.item(self.r, i), self.new.item(self.r, i)
            self.assertEqual({k for k in old if old[k] != new[k]}, {"maxFloorCount"})
            self.assertGreater(new["maxFloorCount"], 25)

    def test_the_description_names_every_kind(self):
        kinds = set(self.after.revision.changes(self.after, self.r)["changed"].values())
        self.assertEqual(kinds, {"card", "passport", "coordinates", "search"})

    def test_a_scaled_revision_changes_a_share_of_the_same_houses(self):
        small = DataSet(seed=1, big_count=1000, demo_count=600, revision=1, revision_scale=0.15)
        houses = self.after.regions[self.r].houses
        fates = [small.revision.fate(self.r, i) for i in range(houses)]
        changed = [i for i in range(houses) if fates[i]]
        self.assertTrue(changed)
        self.assertLess(len(changed), 0.03 * houses)
        # A house a small revision changes, the full one changes the same way.
        for i in changed:
            self.assertEqual(fates[i], self.after.revision.fate(self.r, i))


if __name__ == "__main__":
    unittest.main()
